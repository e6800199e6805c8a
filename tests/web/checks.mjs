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

export function finish(suite) {
  console.log(`${suite}: ${passed} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
}
