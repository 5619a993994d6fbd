#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Makes a new version of the viewer: every place that names the version is
# brought to it, in this checkout, for the owners to read and commit.
#
#   tools/new-version.sh VERSION [CHANGE]
#
#   debian/changelog      a new entry, VERSION-1, by dch (devscripts): CHANGE,
#                         or "New release." The entry's maintainer is
#                         $DEBFULLNAME <$DEBEMAIL>, or debian/control's
#                         Maintainer when DEBEMAIL is unset
#   CMakeLists.txt        project(VERSION), which every artifact is named by
#   the metainfo          a <release> of VERSION first in <releases>, dated
#                         as the entry, with CHANGE as its description
#   the man page          its .TH line: the date and "flag-viewer VERSION"
#   README.md, docs/      the artifacts' names in the examples
#
# VERSION must be higher than the version now in debian/changelog.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/deps.sh
. tools/deps.sh

say() {
    echo "new-version.sh: $*" >&2
}
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 VERSION [CHANGE]" >&2
    exit 2
fi
new=$1
change=${2:-New release.}
[[ $new =~ ^[0-9]+(\.[0-9]+)*$ ]] || { say "a version is numbers and dots, as 1.2.3: not '$new'"; exit 2; }
# dch, with the names of Debian's releases, and dpkg-parsechangelog
# (dpkg-dev) for the entry it writes.
flag_viewer_need devscripts libdistro-info-perl dpkg-dev

old_deb=$(dpkg-parsechangelog -l debian/changelog -S Version)
old=${old_deb%-*}
dpkg --compare-versions "$new-1" gt "$old_deb" ||
    { say "$new is not higher than $old_deb, the version debian/changelog is at"; exit 1; }

metainfo=data/example.flag_viewer.FlagViewer.metainfo.xml.in
man=man/flag-viewer.1
# The files whose examples name the release's artifacts by their version.
docs=(README.md docs/platforms.md)

maintainer=()
[ -n "${DEBEMAIL:-}" ] || maintainer=(--controlmaint)
# debian/changelog first: the others take their date from its entry.
dch --changelog debian/changelog --preserve "${maintainer[@]}" --newversion "$new-1" --distribution unstable \
    --urgency medium -- "$change"
date=$(date -u -d "$(dpkg-parsechangelog -l debian/changelog -S Date)" +%F)

# replace FILE SED-SCRIPT: FILE edited in place by the script, which must
# change it.
replace() {
    local file=$1 before
    before=$(cat "$1")
    sed -i -e "$2" "$file"
    [ "$(cat "$file")" != "$before" ] || { say "$file names no version where this script looks: edit it by hand"; exit 1; }
}
escape_sed() {
    sed 's/[.[\*^$/&]/\\&/g' <<<"$1"
}
old_re=$(escape_sed "$old")

replace CMakeLists.txt "s/^\\( *VERSION \\)$old_re\$/\\1$new/"
replace "$man" "s/^\\.TH FLAG-VIEWER 1 [^ ]* \"flag-viewer $old_re\"/.TH FLAG-VIEWER 1 $date \"flag-viewer $new\"/"
# The change as XML text, then as sed's replacement text.
text=$(sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' <<<"$change")
text=$(sed 's/[\\/&]/\\&/g' <<<"$text")
replace "$metainfo" "/^ *<releases>\$/a\\
    <release version=\"$new\" date=\"$date\">\\
      <description>\\
        <p>$text</p>\\
      </description>\\
    </release>"
# (The examples may come and go: a file without one is left as it is.)
for doc in "${docs[@]}"; do
    sed -i -e "s/flag-viewer\\([-_]\\)$old_re\\([-_.]\\)/flag-viewer\\1$new\\2/g" "$doc"
done

say "flag-viewer is at $new now (debian/changelog: $new-1, $date); read the changes and commit them:"
git status --short -- debian/changelog CMakeLists.txt "$metainfo" "$man" "${docs[@]}" >&2
