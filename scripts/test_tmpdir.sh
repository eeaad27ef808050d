# Sourced by the test scripts: the tests' files go to a RAM-backed folder when
# there is room. They write and sync many small stores, and on a virtual disk
# the syncs are most of a crash test's time; what the tests show does not
# depend on the disk (a killed process leaves the page cache to the kernel).
# Sets TMPDIR (unless already set) and test_tmpdir, the folder to remove.
test_tmpdir=""
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
   [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 4000000 ]; then
  test_tmpdir="$(mktemp -d /dev/shm/kalventora-tests.XXXXXX)"
  export TMPDIR="$test_tmpdir"
fi
