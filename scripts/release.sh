#!/usr/bin/env bash
# Makes what a release publishes, in dist/: the Debian package, the Windows download (a zip of the
# 32-bit exe, its read-me and the licence), a source archive of the committed tree, and SHA256SUMS
# of the three. Install what it needs once with `scripts/setup.sh release`.
#
# The same commit gives the same bytes, whatever the folder, the umask or the time zone: every
# time written into the artifacts is SOURCE_DATE_EPOCH (the last commit's time, unless the caller
# sets it), in UTC; the permissions are fixed by the install rules; paths stay out of the binaries.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in git cmake cpack ninja dpkg-deb dpkg-shlibdeps i686-w64-mingw32-g++-win32 gzip; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh release" >&2; exit 1; }
done
version=$(sed -n 's/^project(ovenbell VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "note: the work tree has uncommitted changes; the source archive holds only the commit" >&2
fi

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# The zip's entry times are local times: UTC makes them the same everywhere.
export TZ=UTC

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

# Modes as git records them (0644 and 0755), not as a user's tar.umask setting would make them.
git -c tar.umask=0022 archive --format=tar.gz --prefix="ovenbell-$version/" \
    -o "dist/ovenbell-$version.tar.gz" HEAD

(cd dist && sha256sum -- * >SHA256SUMS)
echo "dist/ (SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH):"
(cd dist && ls -l --time-style=+ -- * | awk '{ printf "  %-36s %9d bytes\n", $NF, $5 }')
