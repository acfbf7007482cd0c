# Sourced by guest-test.sh: the window (merivax, real backend) as alice on a virtual X display, on the
# virtual adapter that is plugged in: connect, an EEPROM read, the adapter stopped and started again. The
# log is read through the window's own export (its context menu's "导出信息"), and the screen is sent to
# the console for the host as base64.
window_check() {
  local runtime=$work/window && mkdir -p $runtime && chown alice $runtime && chmod 700 $runtime
  # No access control: the window runs as alice, the display and the screenshot as root.
  Xvfb :7 -ac -screen 0 1024x640x24 -nolisten tcp >$work/xvfb.log 2>&1 &
  local xvfb=$!
  local i
  for i in $(seq 1 100); do [[ -e /tmp/.X11-unix/X7 ]] && break; sleep 0.1; done
  export DISPLAY=:7
  as_alice env DISPLAY=:7 XDG_RUNTIME_DIR=$runtime HOME=/home/alice merivax >$work/window.log 2>&1 &
  local app=$!
  local main=""
  for i in $(seq 1 240); do
    main=$(xdotool search --onlyvisible --name '^MERIVAX' 2>/dev/null | head -1)
    [[ -n $main ]] && break
    sleep 0.25
  done
  if [[ -z $main ]]; then
    failed "window" "no main window: $(head -c 400 $work/window.log)"
    kill $app $xvfb 2>/dev/null; return
  fi
  pass "window shown"
  sleep 2
  click() { xdotool mousemove --window "$main" "$1" "$2" click "${3:-1}"; sleep "${4:-1}"; }
  click 633 23 1 3     # 连接
  click 213 95 1 8     # 执行读出 (the EEPROM box is checked)
  stop_adapter
  sleep 3
  start_adapter --serial MXVM0004 || failed "window: re-plug" "no hidraw node"
  sleep 4
  # 导出信息 from the log's context menu, into a file named in the save dialog.
  click 400 440 3 1
  xdotool key Down Down Return; sleep 2
  xdotool type --delay 30 "$runtime/log.txt"; sleep 0.5
  xdotool key Return; sleep 2
  if [[ -s $runtime/log.txt ]]; then
    echo "VMLOG-BEGIN"; sed 's/^/VMLOG /' $runtime/log.txt; echo "VMLOG-END"
    local removed added
    removed=$(grep -n "当前KORVELD设备拔出" $runtime/log.txt | head -1 | cut -d: -f1)
    added=$(grep -n "新的KORVELD设备插上!" $runtime/log.txt | tail -1 | cut -d: -f1)
    if [[ -n $removed && -n $added ]] && ((removed < added)); then
      pass "window log: 当前KORVELD设备拔出 then 新的KORVELD设备插上!"
    else failed "window log" "no unplug then plug lines"; fi
    grep -q "读" $runtime/log.txt && pass "window log has the read" || failed "window read" "no read line"
  else
    failed "window log export" "no file $runtime/log.txt"
  fi
  import -display :7 -window "$main" $work/window.png 2>/dev/null
  if [[ -s $work/window.png ]]; then
    echo "VMTEST-SCREENSHOT-BEGIN"; base64 -w 76 $work/window.png; echo "VMTEST-SCREENSHOT-END"
  fi
  kill $app 2>/dev/null; wait $app 2>/dev/null
  kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
}
window_check
