#!/usr/bin/env bash
# Makes what a release publishes, in dist/: the Debian package, the Windows download (a zip of the
# 32-bit exe, its read-me and the licence), a source archive of the committed tree, and SHA256SUMS
# of the three. Run scripts/setup.sh once first on a fresh machine (./test does).
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(ovenbell VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
if [ -n "$(git status --porcelain)" ]; then
    echo "note: the work tree has uncommitted changes; the source archive holds only the commit" >&2
fi

rm -rf dist
mkdir -p dist

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j"$(nproc)"
rm -f build/linux-release/ovenbell_*.deb
(cd build/linux-release && cpack >/dev/null)
cp build/linux-release/ovenbell_"$version"_*.deb dist/

cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686
rm -f build/mingw-i686/ovenbell-*-win32.zip
(cd build/mingw-i686 && cpack >/dev/null)
cp build/mingw-i686/ovenbell-"$version"-win32.zip dist/

git archive --format=tar.gz --prefix="ovenbell-$version/" -o "dist/ovenbell-$version.tar.gz" HEAD

(cd dist && sha256sum -- * >SHA256SUMS)
echo "dist/:"
(cd dist && ls -l --time-style=+ -- * | awk '{ printf "  %-36s %9d bytes\n", $NF, $5 }')
