#!/bin/bash
# Runs inside the test VM as root, after udev is up: merivax-virtual-adapter behind /dev/uhid, and the
# package's programs on its hidraw node as alice (in plugdev) and bob (not in it). One line per check on
# the console: "VMTEST PASS name" or "VMTEST FAIL name: why"; bench figures as "VMBENCH ...".
set -u
cd /tmp
failures=0
pass() { echo "VMTEST PASS $1"; }
failed() { echo "VMTEST FAIL $1: $2"; failures=$((failures + 1)); }
as_alice() { runuser -u alice -- "$@"; }
as_bob() { runuser -u bob -- "$@"; }
mode=$(cat /vmtest/mode)
work=/tmp/work && mkdir -p $work && chmod 777 $work

adapter_pid=""
start_adapter() {  # start_adapter ARGS...: the virtual adapter, and its hidraw node with udev's rule applied
  merivax-virtual-adapter "$@" >>$work/adapter.log 2>&1 &
  adapter_pid=$!
  local i
  for i in $(seq 1 100); do
    grep -q "plugged in" $work/adapter.log 2>/dev/null && [[ -n $(hidraw_node) ]] && break
    sleep 0.1
  done
  udevadm settle --timeout=10
  [[ -n $(hidraw_node) ]]
}
stop_adapter() {
  [[ -n $adapter_pid ]] || return 0
  kill -TERM $adapter_pid; wait $adapter_pid; local status=$?
  adapter_pid=""
  udevadm settle --timeout=10
  return $status
}
hidraw_node() {  # the hidraw node of the virtual adapter, by the HID device it belongs to
  local node
  for node in /sys/class/hidraw/hidraw*; do
    [[ -e $node ]] || continue
    [[ $(readlink -f "$node/device") == */0003:10C4:EA90.* ]] && echo "/dev/${node##*/}"
  done
}
# cli ARGS...: merivax-cli as alice; its output in $work/out, its errors in $work/err, its status in $status
cli() {
  as_alice merivax-cli "$@" >$work/out 2>$work/err
  status=$?
}
expect() {  # expect NAME: the last cli call succeeded
  if ((status == 0)); then pass "$1"; else failed "$1" "exit $status: $(head -c 300 $work/err)"; fi
}

if [[ $mode == bench ]]; then
  . /vmtest/guest-bench.sh
  exit 0
fi

# ---- the uhid device without the right to it ----
as_alice merivax-virtual-adapter >$work/out 2>$work/err; status=$?
if ((status == 2)) && [[ $(wc -l <$work/err) == 1 ]] && grep -q "permission denied" $work/err; then
  pass "virtual adapter refused /dev/uhid: exit 2, one line"
else failed "virtual adapter refused /dev/uhid" "exit $status: $(cat $work/err)"; fi

# ---- the node ----
head -c 32768 /dev/urandom >$work/image.bin
if start_adapter --serial MXVM0001 --sim-device 24C256@0x50=$work/image.bin --sim-device REG@0x20; then
  node=$(hidraw_node)
  pass "virtual adapter on $node"
  perms=$(stat -c '%a %G' "$node")
  if [[ $perms == "660 plugdev" ]]; then pass "$node has the rule's mode and group ($perms)"
  else failed "node mode and group" "$node is $perms, not 660 plugdev"; fi
else
  failed "virtual adapter" "no hidraw node: $(cat $work/adapter.log)"
fi

# ---- alice, in plugdev ----
cli list; expect "list"
grep -q "MXVM0001" $work/out && grep -q "hidraw" $work/out && pass "list names the serial and the node" ||
  failed "list" "$(cat $work/out)"
cli scan; expect "scan"
grep -Eq '^50:.* 50 ' $work/out && grep -Eq '^20: 20 ' $work/out && pass "scan finds 0x50 and 0x20" ||
  failed "scan grid" "$(cat $work/out)"

for timing in fast original; do
  head -c 32768 /dev/urandom >$work/data-$timing.bin && chmod 644 $work/data-$timing.bin
  began=$SECONDS
  cli --timing $timing -q eeprom write --type 24C256 -i $work/data-$timing.bin --verify
  expect "24C256 write with verify ($timing timing, $((SECONDS - began)) s)"
  began=$SECONDS
  cli --timing $timing -q eeprom read --type 24C256 -o $work/back-$timing.bin
  expect "24C256 read ($timing timing, $((SECONDS - began)) s)"
  cmp -s $work/data-$timing.bin $work/back-$timing.bin && pass "24C256 read back byte for byte ($timing timing)" ||
    failed "24C256 read back ($timing timing)" "$(cmp $work/data-$timing.bin $work/back-$timing.bin 2>&1)"
done

cli write 0x20 10A1B2C3; expect "register device write"
cli read 0x20 3 --param 10; expect "register device read"
grep -qi "a1 b2 c3" $work/out && pass "register device read back" || failed "register device read back" "$(cat $work/out)"

cli gpio --dir out --level high; expect "gpio set"
cli gpio; expect "gpio show"
grep -qi "out" $work/out && grep -qi "high" $work/out && pass "gpio read back" || failed "gpio read back" "$(cat $work/out)"
cli clock --on --divider 04; expect "clock set"
cli clock; expect "clock show"
grep -q "6 MHz\|6000000\|6.000" $work/out && pass "clock read back" || failed "clock read back" "$(cat $work/out)"

cli --speed 50 --timeout 200 --retries 3 info; expect "info"
grep -q "MXVM0001" $work/out && grep -q "50000" $work/out && grep -q "200 ms" $work/out && grep -Eq "retries.* 3\b" $work/out &&
  pass "bus settings set and read back" || failed "bus settings read back" "$(cat $work/out)"

# ---- the adapter unplugged in the middle of a read ----
as_alice merivax-cli --speed 20 -q eeprom read --type 24C256 -o $work/cut.bin >$work/out 2>$work/err &
reader=$!
sleep 3
unplugged_at=$SECONDS
stop_adapter && pass "virtual adapter stopped: exit 0" || failed "virtual adapter stop" "exit $?"
wait $reader; status=$?
took=$((SECONDS - unplugged_at))
if ((status == 1)) && [[ $(wc -l <$work/err) == 1 ]] && ((took <= 5)); then
  pass "read cut by the unplug: exit 1 after ${took} s, one line: $(cat $work/err)"
else failed "read cut by the unplug" "exit $status after ${took} s: $(cat $work/err)"; fi
cmp -s $work/image.bin $work/data-original.bin && pass "image written back at exit" ||
  failed "image written back" "$(cmp $work/image.bin $work/data-original.bin 2>&1)"

if start_adapter --serial MXVM0002 --sim-device 24C256@0x50=$work/image.bin --sim-device REG@0x20; then
  cli list
  grep -q MXVM0002 $work/out && pass "adapter found again after the re-plug" || failed "re-plug" "$(cat $work/out)"
  cli -q eeprom read --type 24C256 --count 64 -o $work/again.bin
  cmp -s -n 64 $work/again.bin $work/data-original.bin && pass "re-plugged adapter reads its image" ||
    failed "re-plugged read" "exit $status $(cat $work/err)"
else failed "re-plug" "no hidraw node"; fi

# ---- bob, not in plugdev ----
as_bob merivax-cli -q eeprom read --type 24C256 --count 16 >$work/out 2>$work/err; status=$?
if ((status == 1)) && grep -q "plugdev" $work/err; then pass "bob refused: exit 1 with the hint: $(tail -1 $work/err)"
else failed "bob refused" "exit $status: $(cat $work/err)"; fi

# ---- hidapi against the simulated backend, the same calls side by side ----
as_alice /vmtest/vm_hidapi_probe >$work/probe.out 2>&1 &
probe=$!
for i in $(seq 1 300); do grep -q VMPROBE-READY $work/probe.out && break; sleep 0.1; done
stop_adapter
wait $probe; status=$?
grep -v VMPROBE-READY $work/probe.out
((status == 0)) && pass "hidapi and the simulated backend answer alike" || failed "hidapi probe" "exit $status"
start_adapter --serial MXVM0003 || failed "re-plug after the probe" "no hidraw node"

# ---- the window ----
. /vmtest/guest-window.sh

stop_adapter
echo "VMTEST memory: $(awk '/MemTotal|MemAvailable/ {printf "%s %d MiB  ", $1, $2 / 1024}' /proc/meminfo)"
echo "VMTEST checks failed: $failures"
((failures == 0))
