#!/usr/bin/env bash
# The real path, end to end: the Debian package built by CPack is installed with apt into a fresh Debian
# root, which boots on Debian's own kernel under QEMU (TCG) as the initramfs; inside, with systemd-udevd
# running, merivax-virtual-adapter puts the simulated bridge behind the kernel's uhid and guest-test.sh
# runs the programs on it through hidraw, as users in and out of plugdev.
#
#   run-vm-test.sh BUILD_DIR OUT_DIR [test|bench]
#
# The kernel and the base root are kept in BUILD_DIR/vm-cache and reused by the next run (and the .deb
# files apt fetched for the package's dependencies). OUT_DIR receives the console log and the window's
# screenshot. Exits 77 (a skip) with the reason when root, QEMU or debootstrap is missing or the host is not
# Debian (the package is built against the host's libraries, the root must be the same release).
set -uo pipefail
{  # read whole before it runs: an edit of this file during a run does not reach the run
build=$(cd "$1" && pwd) out=$2 mode=${3:-test}
here=$(cd "$(dirname "$0")" && pwd)
started=$SECONDS
mkdir -p "$out"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
phase() { echo "vm: $1 ($((SECONDS - started)) s)"; }

((EUID == 0)) || skip "making the VM's root (debootstrap, chroot, apt) needs root"
for tool in qemu-system-x86_64 debootstrap cpio zstd apt-get cpack; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs it)"
done
. "$here/vm-base.sh"
suite=$(vm_suite) || skip "the host is not Debian; the package's libraries are the host's, the VM root is Debian"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/merivax-vm.XXXXXX")
root=$scratch/root
cleanup() {
  vm_chroot_mounts "$root" off 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

cache=$build/vm-cache
mkdir -p "$cache/apt-archives/partial"
exec 9>"$cache/lock"
flock 9  # one run at a time fills and reads the cache

phase "packaging"
(cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) || { tail -20 "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/package/merivax_*.deb 2>/dev/null | head -1)
[[ -n $deb ]] || fail "cpack made no merivax_*.deb"

phase "kernel"
vm_fetch_kernel "$cache" "$scratch" || fail "Debian's kernel package could not be fetched"
phase "base root"
vm_make_base "$cache" "$scratch" "$suite" || fail "the base root could not be made"

phase "root"
mkdir -p "$root"
tar -C "$root" -xf "$cache/base-$suite.tar"
cp "$deb" "$root/tmp/"
vm_chroot_mounts "$root" on
mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
install_deb() {
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "./tmp/${deb##*/}" \
    >>"$scratch/apt.log" 2>&1
}
# The base root keeps its package lists; once they are stale the archive has moved on, and they are renewed.
if ! (cd "$root" && install_deb); then
  chroot "$root" apt-get update -q >>"$scratch/apt.log" 2>&1
  (cd "$root" && install_deb) || { vm_chroot_mounts "$root" off; tail -20 "$scratch/apt.log"; fail "apt-get install ./${deb##*/}"; }
fi
chroot "$root" useradd -m -s /bin/bash -G plugdev alice
chroot "$root" useradd -m -s /bin/bash bob
kernel_version=$(cat "$cache/kernel/version")
modules=$root/lib/modules/$kernel_version/kernel/drivers/hid
mkdir -p "$modules" && cp "$cache"/kernel/modules/* "$modules/"
cp "$cache"/kernel/modules.{builtin,builtin.modinfo,order} "$root/lib/modules/$kernel_version/"
chroot "$root" depmod "$kernel_version"
vm_chroot_mounts "$root" off
rm -rf "$root"/var/lib/apt/lists/* "$root"/tmp/*.deb "$root"/usr/share/doc/* "$root"/usr/share/man/*
install -m 755 "$here/guest-init" "$root/init"
mkdir -p "$root/vmtest" && install -m 755 "$here/guest-test.sh" "$here/guest-window.sh" "$here/guest-bench.sh" "$root/vmtest/"
install -m 755 "$build/tests/vm/vm_hidapi_probe" "$root/vmtest/"
echo "$mode" >"$root/vmtest/mode"
echo "root: $(du -sm "$root" | cut -f1) MiB"

phase "initramfs"
(cd "$root" && find . -print0 | cpio --null -o -H newc --quiet) | zstd -q -1 -T3 >"$scratch/initrd" || fail "packing the root"
rm -rf "$root"
echo "initramfs: $(( $(stat -c %s "$scratch/initrd") / 1048576 )) MiB"

phase "boot"
console=$out/console.log
# TCG: the KVM accelerator hung at boot on this kind of machine. The root unpacks into RAM, into a tmpfs
# that may take half of it: 2 GiB hold the unpacked root (0.6 GiB), the packed one while it unpacks
# (0.25 GiB), the programs and the virtual display.
timeout 2400 qemu-system-x86_64 -accel tcg -smp 2 -m 2048 -nodefaults -display none -no-reboot \
  -kernel "$cache/kernel/vmlinuz" -initrd "$scratch/initrd" \
  -append "console=ttyS0 panic=-1 quiet loglevel=3" -serial "file:$console"
status=$?
phase "VM ended"
((status == 124)) && { tail -40 "$console"; fail "the VM did not end within 40 minutes"; }

grep -a '^VM' "$console" | grep -av '^VMTEST-SCREENSHOT'
sed -n '/^VMTEST-SCREENSHOT-BEGIN/,/^VMTEST-SCREENSHOT-END/p' "$console" | sed '1d;$d' | tr -d '\r' | base64 -d \
  >"$out/merivax-vm.png" 2>/dev/null && [[ -s $out/merivax-vm.png ]] && echo "screenshot: $out/merivax-vm.png"
grep -aq '^VMTEST FAIL' "$console" && fail "$(grep -ac '^VMTEST FAIL' "$console") checks failed in the VM (console: $console)"
grep -aq '^VMTEST-END 0' "$console" || { tail -30 "$console"; fail "the test in the VM did not finish (console: $console)"; }
echo "vm: passed in $((SECONDS - started)) s"
exit 0
}
