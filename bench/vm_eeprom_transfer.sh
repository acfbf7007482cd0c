#!/usr/bin/env bash
# A whole 24C256 written and read in the fast timing at 400 kHz through the kernel (merivax-cli on
# merivax-virtual-adapter's hidraw node, in the test VM) beside the simulated backend's figure (merivax-cli
# --sim, 1 ms USB frames) in the same VM and run, each against the bus limit. QEMU runs the VM on TCG, which
# slows both; compare the two rows, not the row with a figure taken outside the VM.
#   bash bench/vm_eeprom_transfer.sh [BUILD_DIR]     (as root, after a build; reuses the VM test's cache)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash tests/vm/run-vm-test.sh "$build" "$out" bench | grep -E '^(VMBENCH|VMTEST FAIL|vm: |SKIP|FAIL)'
