// The checks of the browser and window tests: each prints "ok" or "FAIL" with what it checked
// and returns whether it held; finish() prints the tally under the suite's name and exits 1 if any failed.
const failures = [];
let passed = 0;

export function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (ok) ++passed;
  else failures.push(what);
  return ok;
}

// Some check so far failed.
export function failed() {
  return failures.length > 0;
}

export function finish(suite) {
  console.log(`${suite}: ${passed} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
}

// How far apart two shown buttons stand (the first whose name holds `a`, the first whose name
// holds `b`), in the units their rectangles are given in: negative when they overlap, null when
// either is not shown.
export function buttonGap(buttons, a, b) {
  const first = buttons.find((button) => button.name.includes(a));
  const second = buttons.find((button) => button.name.includes(b));
  if (!first || !second) return null;
  const across = Math.max(second.x - (first.x + first.width), first.x - (second.x + second.width));
  const down = Math.max(second.y - (first.y + first.height), first.y - (second.y + second.height));
  return Math.max(across, down);
}
