#!/usr/bin/env python3
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

"""Puts one fault at a time into a copy of the program and runs the tests that
judge the program against it: every fault must fail at least one of them.

    tools/mutants.py [--jobs N] [--workers N] [--work DIR] [NAME ...]

--jobs     compile and test jobs in all (default: one a processor)
--workers  copies of the tree, each building and testing one mutant at a time
           (default 3)
--work     the copies, their builds and logs (default build/mutants); each run
           starts them afresh, and leaves them for a look at what failed
NAME       the mutants to try (default: every one)

A copy is the checkout's files, its changes included, built with the tests. It
first passes the tests unchanged; then each mutant is one or more text
replacements in its sources, built and tested, and undone. The tests are those
of the programs in TEST_PROGRAMS: the unit, picture, end-to-end, high-density
and display-fault tests, which look at the program alone (the package checks
would see a geometry fault in the icon without judging a picture). A failing
test is a caught mutant, so ctest stops at the first.

Every mutant's text must be in the sources exactly once, checked before anything
is built: a mutant whose text the code no longer has fails the run, as one that
does not build or that no test catches does. Prints each mutant's verdict.
ctest runs it all as the test `mutants` (tests/CMakeLists.txt).
"""
import argparse
import concurrent.futures
import json
import os
import queue
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TIMER = """static void tick(int)
{
    glutPostRedisplay();
    glutTimerFunc(1000, tick, 0);
}

int main("""

# name: [(file, text, replacement), ...], applied in order.
MUTANTS = {
    "tip-0.24": [("src/scene.h", "{0.25f, 0.0f}", "{0.24f, 0.0f}")],
    "disc-23-sides": [("src/state.h", "inline int sides = 24;", "inline int sides = 23;")],
    "disc-25-sides": [("src/state.h", "inline int sides = 24;", "inline int sides = 25;")],
    "canton-blue-0.49": [("src/scene.h", "{0.0f, 0.0f, 0.5f}", "{0.0f, 0.0f, 0.49f}")],
    "notch-moved-out": [("src/scene.h", "{0.1417f, 0.0f}", "{0.1467f, 0.0f}")],
    "flank-moved": [("src/scene.h", "{0.1385f, 0.0299f}", "{0.1385f, 0.0320f}")],
    "radius-0.12": [("src/state.h", "inline float radius = 0.125f;", "inline float radius = 0.12f;")],
    "rays-29.9-apart": [("src/scene.h", "rayStepDegrees = 30.0f", "rayStepDegrees = 29.9f")],
    "rotation-order-swapped": [
        ("src/scene.cpp",
         "    glRotatef(static_cast<float>(angToX), 1.0f, 0.0f, 0.0f);\n"
         "    glRotatef(static_cast<float>(angToY), 0.0f, 1.0f, 0.0f);",
         "    glRotatef(static_cast<float>(angToY), 0.0f, 1.0f, 0.0f);\n"
         "    glRotatef(static_cast<float>(angToX), 1.0f, 0.0f, 0.0f);")],
    "timer-redraw-each-second": [
        ("src/main.cpp", "int main(", TIMER),
        ("src/main.cpp", "    glutMainLoop();", "    glutTimerFunc(1000, tick, 0);\n    glutMainLoop();")],
    "idle-callback": [("src/main.cpp", "    glutMainLoop();", "    glutIdleFunc([] {});\n    glutMainLoop();")],
    "key-repeat-ignored": [("src/main.cpp", "    glutMainLoop();", "    glutIgnoreKeyRepeat(1);\n    glutMainLoop();")],
    "window-unscaled": [("src/main.cpp", "glutInitWindowSize(toScreenPixels(winWidth), toScreenPixels(winHeight));",
                         "glutInitWindowSize(winWidth, winHeight);")],
    "display-loss-unhandled": [("src/main.cpp", "    endWithScreen();\n", "")],
    "space-ignored-while-dragging": [("src/controls.cpp", "if (key == ' ')", "if (key == ' ' && !rotating)")],
    "only-left-release-ends-drag": [
        ("src/controls.cpp", "void mouseFcn(int /*button*/,", "void mouseFcn(int button,"),
        ("src/controls.cpp", "state == GLUT_UP)", "state == GLUT_UP && button == GLUT_LEFT_BUTTON)")],
    "press-resets-angles": [("src/controls.cpp", "        rotating = true;\n",
                             "        rotating = true;\n        angToX = 0;\n        angToY = 0;\n")],
    "escape-quits": [("src/controls.cpp", "    if (key == ' ') {",
                      "    if (key == 27) {\n        exit(0);\n    }\n    if (key == ' ') {")],
    "angles-wrapped": [("src/controls.cpp", "        ++angToY;", "        angToY = (angToY + 1) % 360;")],
    "second-press-keeps-old-anchor": [
        ("src/controls.cpp",
         "        rotating = true;\n        prevX = toLogicalPixels(x);\n        prevY = toLogicalPixels(y);",
         "        if (!rotating) {\n            prevX = toLogicalPixels(x);\n            prevY = toLogicalPixels(y);\n"
         "        }\n        rotating = true;")],
    "drag-in-screen-pixels": [("src/controls.cpp", "    const int lx = toLogicalPixels(x);", "    const int lx = x;")],
    "reshape-forgets-size": [("src/scene.cpp", "    winWidth = width;\n", "")],
    "no-redraw-after-reshape": [("src/scene.cpp", "    winHeight = height;\n    glutPostRedisplay();",
                                 "    winHeight = height;")],
}

# The programs whose tests judge the program, and what they need built.
TEST_PROGRAMS = ["controls_test", "scene_data_test", "scene_render_test", "window_e2e_test", "controls_e2e_test",
                 "hidpi_e2e_test", "robust_display_faults_test"]
TARGETS = ["flag-viewer", "fv_lose_display", *TEST_PROGRAMS]


def stale(names):
    """What no longer applies, for each of these mutants: their texts, looked
    for in the checkout's sources with the mutant's earlier replacements made."""
    found = []
    for name in names:
        texts = {}
        for path, old, new in MUTANTS[name]:
            if path not in texts:
                with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                    texts[path] = f.read()
            count = texts[path].count(old)
            if count != 1:
                found.append(f"{name}: does not apply: {old!r} is in {path} {count} times, not once")
                break
            texts[path] = texts[path].replace(old, new)
    return found


def copy_tree(dest):
    """The checkout's files as they are, untracked ones that git does not
    ignore included."""
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                           check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, (f.decode() for f in files)):
        src = os.path.join(ROOT, name)
        if os.path.isfile(src):
            os.makedirs(os.path.dirname(os.path.join(dest, name)), exist_ok=True)
            shutil.copy2(src, os.path.join(dest, name))


class Worker:
    def __init__(self, base, index, jobs):
        self.dir = os.path.join(base, f"worker-{index}")
        self.src = os.path.join(self.dir, "src")
        self.build = os.path.join(self.dir, "build")
        self.jobs = jobs
        self.log = None
        self.tests = []

    def run(self, command, **kwargs):
        self.log.flush()
        return subprocess.run(command, stdout=self.log, stderr=subprocess.STDOUT, check=False, **kwargs).returncode

    def set_up(self):
        """The copy, configured and built, and the numbers ctest gives the
        tests of TEST_PROGRAMS; an empty string, or what went wrong."""
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.log = open(os.path.join(self.dir, "log.txt"), "w", encoding="utf-8")
        copy_tree(self.src)
        if self.run(["cmake", "-S", self.src, "-B", self.build, "-DCMAKE_BUILD_TYPE=Release",
                     "-DFLAG_VIEWER_BUILD_TESTS=ON", "-DFLAG_VIEWER_HARDENING=OFF"]) != 0:
            return f"the copy did not configure (see {self.log.name})"
        if not self.make():
            return f"the copy did not build (see {self.log.name})"
        listing = subprocess.run(["ctest", "--test-dir", self.build, "--show-only=json-v1"], check=True,
                                 capture_output=True, text=True).stdout
        programs = set()
        for number, test in enumerate(json.loads(listing)["tests"], start=1):
            program = os.path.basename((test.get("command") or [""])[0])
            if program in TEST_PROGRAMS:
                self.tests.append((number, test["name"]))
                programs.add(program)
        missing = sorted(set(TEST_PROGRAMS) - programs)
        return "no tests of " + ", ".join(missing) if missing else ""

    def make(self):
        started = time.monotonic()
        built = self.run(["cmake", "--build", self.build, "--parallel", str(self.jobs), "--target", *TARGETS]) == 0
        self.log.write(f"--- built in {time.monotonic() - started:.1f} s\n")
        return built

    def failing_tests(self):
        """The tests that failed, up to the first: ctest stops there."""
        report = os.path.join(self.dir, "tests.xml")
        if os.path.exists(report):
            os.remove(report)
        numbers = ",".join(str(n) for n, _ in self.tests)
        started = time.monotonic()
        self.run(["ctest", "--test-dir", self.build, "-I", "0,0,0," + numbers, "--parallel", str(self.jobs),
                  "--timeout", "60", "--stop-on-failure", "--output-on-failure", "--output-junit", report])
        self.log.write(f"--- tested in {time.monotonic() - started:.1f} s\n")
        cases = ElementTree.parse(report).getroot().iter("testcase")
        ran = {case.get("name"): case.get("status") for case in cases}
        unknown = set(ran) - {name for _, name in self.tests}
        if unknown or not ran:
            raise RuntimeError(f"ctest ran other tests than asked for: {sorted(unknown)[:3]} (see {self.log.name})")
        return sorted(name for name, status in ran.items() if status == "fail")

    def try_mutant(self, name):
        """The mutant's verdict: the tests it failed, or why it has none."""
        originals = {}
        try:
            for path, old, new in MUTANTS[name]:
                full = os.path.join(self.src, path)
                if path not in originals:
                    with open(full, encoding="utf-8") as f:
                        originals[path] = f.read()
                with open(full, encoding="utf-8") as f:
                    text = f.read()
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text.replace(old, new, 1))
            self.log.write(f"\n=== {name}\n")
            if not self.make():
                return None, f"did not build (see {self.log.name})"
            return self.failing_tests(), ""
        finally:
            for path, text in originals.items():
                with open(os.path.join(self.src, path), "w", encoding="utf-8") as f:
                    f.write(text)


def shown(tests):
    """Test names without the parameters GoogleTest's names end with."""
    return ", ".join(sorted({name.split("  # ")[0] for name in tests}))


def main():
    ap = argparse.ArgumentParser(description="Every fault planted in the program must fail a test.")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--workers", type=int, default=3)
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "mutants"))
    ap.add_argument("names", nargs="*", metavar="NAME")
    args = ap.parse_args()
    unknown = [n for n in args.names if n not in MUTANTS]
    if unknown:
        ap.error("no such mutant: " + ", ".join(unknown) + "; there are: " + ", ".join(MUTANTS))
    names = args.names or list(MUTANTS)
    start = time.monotonic()

    # Every mutant's text, not only those asked for: the one that rotted is
    # the one nobody asked for lately.
    problems = stale(MUTANTS)
    for problem in problems:
        print(problem, flush=True)
    if problems:
        return 1

    workers = [Worker(os.path.abspath(args.work), i, max(1, args.jobs // args.workers))
               for i in range(min(args.workers, len(names)))]
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        problems = [p for p in pool.map(Worker.set_up, workers) if p]
    for problem in problems:
        print(f"mutants: {problem}", flush=True)
    if problems:
        return 1
    # Only a tree that passes its tests can tell a caught mutant from a
    # failing test.
    failed = workers[0].failing_tests()
    if failed:
        print(f"mutants: the tests fail with no mutant: {shown(failed)} (see {workers[0].log.name})")
        return 1

    todo = queue.Queue()
    for name in names:
        todo.put(name)

    def work(worker):
        verdicts = []
        while True:
            try:
                name = todo.get_nowait()
            except queue.Empty:
                return verdicts
            failed, why = worker.try_mutant(name)
            if failed is None:
                line = f"{name}: {why}"
            elif not failed:
                line = f"{name}: NOT CAUGHT"
            else:
                line = f"{name}: caught by " + shown(failed)
            print(line, flush=True)
            verdicts.append(bool(failed))

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        verdicts = [v for vs in pool.map(work, workers) for v in vs]
    missed = verdicts.count(False)
    print(f"mutants: {len(verdicts) - missed} of {len(verdicts)} caught, in {time.monotonic() - start:.0f} s")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
