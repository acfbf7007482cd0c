# Sourced by guest-test.sh in bench mode: a whole 24C256 written and read in the fast timing at 400 kHz,
# through the kernel (merivax-cli on the virtual adapter's hidraw node) and on the simulated backend in
# the same VM (merivax-cli --sim, USB frames of 1 ms), each against the bus limit: the bits on the wires
# (9 clocks a byte, start, address, repeated start, stop) plus the part's 5 ms write cycle after every
# 64-byte page.
now() { date +%s.%N; }
bus_limit() {  # bus_limit read|write: seconds at 400 kHz
  awk -v kind=$1 'BEGIN {
    rate = 400000
    if (kind == "read") { chunks = 32768 / 512; bits = chunks * (1 + 9 + 9*2 + 1 + 9 + 9*512 + 1) ; printf "%.3f", bits / rate }
    else { pages = 32768 / 64; bits = pages * (1 + 9 + 9*(2+64) + 1); printf "%.3f", bits / rate + pages * 0.005 } }'
}
# The time merivax-cli's summary line gives ("... in 5.943 s"): on the simulated backend it is taken on the
# simulator's clock, which counts the USB frame waits that it accounts instead of sleeping; the wall time
# (shorter there by those waits) is printed beside it.
summary_seconds() { sed -n 's/.* in \([0-9.]*\) s .*/\1/p' $work/err | tail -1; }
bench_one() {  # bench_one LABEL CLI-ARGS...
  local label=$1; shift
  local t0 t1 t2 w r
  t0=$(now)
  as_alice merivax-cli "$@" --speed 400 --timing fast eeprom write --type 24C256 -i $work/bench.bin >/dev/null 2>$work/err ||
    failed "bench write ($label)" "$(cat $work/err)"
  w=$(summary_seconds)
  t1=$(now)
  as_alice merivax-cli "$@" --speed 400 --timing fast eeprom read --type 24C256 -o $work/bench-back.bin >/dev/null 2>$work/err ||
    failed "bench read ($label)" "$(cat $work/err)"
  r=$(summary_seconds)
  t2=$(now)
  awk -v label="$label" -v w=$w -v r=$r -v ww=$(awk "BEGIN{print $t1-$t0}") -v rw=$(awk "BEGIN{print $t2-$t1}") \
      -v lw=$(bus_limit write) -v lr=$(bus_limit read) 'BEGIN {
    printf "VMBENCH %-27s write %6.2f s (wall %6.2f s; limit/elapsed %.2f)  read %6.2f s (wall %6.2f s; limit/elapsed %.2f)\n",
           label, w, ww, lw / w, r, rw, lr / r }'
}
echo "VMBENCH bus limit at 400 kHz: write $(bus_limit write) s, read $(bus_limit read) s"
head -c 32768 /dev/urandom >$work/bench.bin && chmod 644 $work/bench.bin
start_adapter --serial MXBENCH1 --sim-device 24C256@0x50 || failed "bench adapter" "no hidraw node"
bench_one "virtual adapter (hidraw)"
stop_adapter
bench_one "simulated backend (--sim)" --sim --sim-device 24C256@0x50
