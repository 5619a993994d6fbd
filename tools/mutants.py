#!/usr/bin/env python3
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

"""Puts one fault at a time into a copy of the program and runs the picture and
behaviour tests against it: every fault must fail at least one of them.

    tools/mutants.py [--jobs N] [--keep] [NAME ...]

Each mutant is a copy of the committed tree (plus the working tree's changes)
with one text replacement in src/, built in build/mutants/NAME. The package
tests (whose icon freshness check would see geometry faults without judging a
picture) and the robustness tests are left out. Prints, for each fault, the
tests that caught it, and exits non-zero if any fault went unseen.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TIMER = """static void tick(int)
{
    glutPostRedisplay();
    glutTimerFunc(1000, tick, 0);
}

int main("""

# name: (file, text, replacement[, more (file, text, replacement) ...])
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
    "space-ignored-while-dragging": [("src/controls.cpp", "if (key == ' ')", "if (key == ' ' && !rotating)")],
    "only-left-release-ends-drag": [
        ("src/controls.cpp", "void mouseFcn(int /*button*/,", "void mouseFcn(int button,"),
        ("src/controls.cpp", "state == GLUT_UP)", "state == GLUT_UP && button == GLUT_LEFT_BUTTON)")],
    "press-resets-angles": [("src/controls.cpp", "        rotating = true;\n",
                             "        rotating = true;\n        angToX = 0;\n        angToY = 0;\n")],
    "escape-quits": [("src/controls.cpp", "    if (key == ' ') {", "    if (key == 27) {\n        exit(0);\n    }\n    if (key == ' ') {")],
    "angles-wrapped": [("src/controls.cpp", "        ++angToY;", "        angToY = (angToY + 1) % 360;")],
    "second-press-keeps-old-anchor": [("src/controls.cpp", "        rotating = true;\n        prevX = x;\n        prevY = y;",
                                       "        if (!rotating) {\n            prevX = x;\n            prevY = y;\n        }\n        rotating = true;")],
    "reshape-forgets-size": [("src/scene.cpp", "    winWidth = width;\n", "")],
    "no-redraw-after-reshape": [("src/scene.cpp", "    winHeight = height;\n    glutPostRedisplay();", "    winHeight = height;")],
}

# Everything but the package checks and the robustness tests.
EXCLUDE = r"_NOT_BUILT$|^package\.|^(DisplayFault|InputStorm|Shards|Table|GlutVerdict|Memcheck|CommandLine|Malformed|Generated)"
TARGETS = ["flag-viewer", "scene_render_test", "window_e2e_test", "controls_e2e_test", "controls_test",
           "scene_data_test"]


def tree_copy(dest):
    if os.path.exists(dest):
        shutil.rmtree(dest)
    os.makedirs(dest)
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                           check=True, capture_output=True).stdout.split(b"\0")
    for f in filter(None, files):
        src = os.path.join(ROOT, f.decode())
        if os.path.isfile(src):
            os.makedirs(os.path.dirname(os.path.join(dest, f.decode())), exist_ok=True)
            shutil.copy2(src, os.path.join(dest, f.decode()))


def run(name, edits, base, jobs):
    work = os.path.join(base, name)
    src = os.path.join(work, "src-tree")
    tree_copy(src)
    for path, old, new in edits:
        full = os.path.join(src, path)
        text = open(full).read()
        if old not in text:
            return name, None, f"no longer applies: {old!r} not in {path}"
        open(full, "w").write(text.replace(old, new, 1))
    build = os.path.join(work, "build")
    log = open(os.path.join(work, "log.txt"), "w")
    subprocess.run(["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DFLAG_VIEWER_BUILD_TESTS=ON",
                    "-DFLAG_VIEWER_HARDENING=OFF"], stdout=log, stderr=log, check=True)
    b = subprocess.run(["cmake", "--build", build, "--parallel", str(jobs), "--target", *TARGETS], stdout=log,
                       stderr=log)
    if b.returncode != 0:
        return name, None, "did not build (see " + log.name + ")"
    out = subprocess.run(["ctest", "--test-dir", build, "-E", EXCLUDE, "--parallel", str(jobs), "--timeout", "120"],
                         capture_output=True, text=True).stdout
    log.write(out)
    failed = [line.split(" - ", 1)[1].rsplit(" (", 1)[0] for line in out.splitlines()
              if " - " in line and line.strip()[:1].isdigit()]
    return name, failed, ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--parallel-mutants", type=int, default=3)
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    names = args.names or list(MUTANTS)
    base = os.path.join(ROOT, "build", "mutants")
    unseen = 0
    with concurrent.futures.ThreadPoolExecutor(args.parallel_mutants) as pool:
        futures = [pool.submit(run, n, MUTANTS[n], base, max(1, args.jobs // args.parallel_mutants)) for n in names]
        for f in concurrent.futures.as_completed(futures):
            name, failed, why = f.result()
            if failed is None:
                print(f"{name}: {why}")
                unseen += 1
            elif not failed:
                print(f"{name}: NOT CAUGHT")
                unseen += 1
            else:
                print(f"{name}: caught by {len(failed)}: " + ", ".join(failed[:6]) + (" ..." if len(failed) > 6 else ""))
            sys.stdout.flush()
    return 1 if unseen else 0


if __name__ == "__main__":
    sys.exit(main())
