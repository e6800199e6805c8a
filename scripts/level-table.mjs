// Measures the five levels the way docs/levels.md reports them: the look-ahead autopilot once
// per level (result, game time, coins, soldiers) and the random pilot over a range of seeds (the
// share of runs that complete). Prints a Markdown table and, with --check, holds the figures to
// the difficulty ramp: random completion at least 80 % on the first level, never rising from one
// level to the next, at most 40 % on the last; the autopilot completes every level in 45 to 90 s
// of game time. Runs at most --jobs phalanx-sim processes at once.
//
// Usage: node scripts/level-table.mjs [--sim PATH] [--build FILE] [--seeds FIRST-LAST]
//                                     [--levels 1,2,...] [--jobs N] [--check]
// Defaults: build/release/apps/phalanx-sim/phalanx-sim, levels/build.json, seeds 1-200, every
// level of the build, 4 jobs. --levels (numbers from 1) measures some levels only, while tuning
// them; --check then holds only the measured levels to the ramp.
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

function usage(problem) {
  console.error(`level-table: ${problem}`);
  console.error('usage: node scripts/level-table.mjs [--sim PATH] [--build FILE] [--seeds FIRST-LAST] [--levels 1,2,...] [--jobs N] [--check]');
  process.exit(2);
}

const options = {
  sim: path.join(root, 'build/release/apps/phalanx-sim/phalanx-sim'),
  build: path.join(root, 'levels/build.json'),
  first: 1,
  last: 200,
  jobs: 4,
  levels: null,
  check: false,
};
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  const value = () => (i + 1 < args.length ? args[++i] : usage(`${args[i]} needs a value`));
  switch (args[i]) {
    case '--sim': options.sim = path.resolve(value()); break;
    case '--build': options.build = path.resolve(value()); break;
    case '--seeds': {
      const m = /^(\d+)-(\d+)$/.exec(value());
      if (!m || Number(m[2]) < Number(m[1])) usage('--seeds takes FIRST-LAST');
      options.first = Number(m[1]);
      options.last = Number(m[2]);
      break;
    }
    case '--jobs': {
      options.jobs = Number(value());
      if (!Number.isInteger(options.jobs) || options.jobs < 1) usage('--jobs takes a whole number from 1');
      break;
    }
    case '--levels': {
      const text = value();
      if (!/^\d+(,\d+)*$/.test(text)) usage('--levels takes level numbers from 1, e.g. 1,3');
      options.levels = [...new Set(text.split(',').map(Number))].sort((a, b) => a - b);
      break;
    }
    case '--check': options.check = true; break;
    default: usage(`unexpected argument "${args[i]}"`);
  }
}

const levelCount = JSON.parse(readFileSync(options.build, 'utf8')).levels.length;
const measured = (options.levels || Array.from({ length: levelCount }, (_, i) => i + 1)).map((n) => n - 1);
for (const level of measured) if (level < 0 || level >= levelCount) usage(`the build has no level ${level + 1}`);
const lastLevel = levelCount - 1;

// One phalanx-sim play run: its JSON lines. Exit 1 only says a run missed --expect, which the
// table reports itself; anything else is a failure of the tool.
function play(playArgs) {
  return new Promise((resolve, reject) => {
    execFile(options.sim, ['play', ...playArgs, '--build', options.build], { maxBuffer: 64 << 20 }, (error, stdout, stderr) => {
      if (error && error.code !== 1) return reject(new Error(`phalanx-sim play ${playArgs.join(' ')}: ${stderr || error.message}`));
      resolve(stdout.split('\n').filter((line) => line.trim()).map((line) => JSON.parse(line)));
    });
  });
}

// Jobs run `options.jobs` at a time; results keep the order of `tasks`.
async function runAll(tasks) {
  const results = new Array(tasks.length);
  let next = 0;
  async function worker() {
    while (next < tasks.length) {
      const i = next++;
      results[i] = await tasks[i]();
    }
  }
  await Promise.all(Array.from({ length: Math.min(options.jobs, tasks.length) }, worker));
  return results;
}

// Each level's seeds in a few slices, so the slow levels do not leave the other jobs idle.
const slices = [];
const sliceSize = Math.max(1, Math.ceil((options.last - options.first + 1) / options.jobs));
for (const level of measured)
  for (let from = options.first; from <= options.last; from += sliceSize)
    slices.push({ level, seeds: `${from}-${Math.min(options.last, from + sliceSize - 1)}` });

const tasks = [
  ...measured.map((level) => () => play([String(level), '--bot'])),
  ...slices.map((s) => () => play([String(s.level), '--bot', 'random', '--seeds', s.seeds, '--expect', 'end'])),
];
const results = await runAll(tasks);
const autopilot = new Map(measured.map((level, i) => [level, results[i][0]]));
const random = new Map(measured.map((level) => [level, []]));
slices.forEach((s, i) => random.get(s.level).push(...results[measured.length + i]));

const rows = [];
const problems = [];
let previousRate = Infinity;
for (const level of measured) {
  const a = autopilot.get(level);
  const runs = random.get(level);
  const count = (result) => runs.filter((r) => r.result === result).length;
  const complete = count('complete');
  const rate = (100 * complete) / runs.length;
  // Where the lost runs ended: the median of how far down the track the army got.
  const lostAt = runs.filter((r) => r.result === 'lost').map((r) => r.z).sort((x, y) => x - y);
  const medianLost = lostAt.length ? `z ${lostAt[Math.floor(lostAt.length / 2)].toFixed(0)}` : '–';
  rows.push(`| ${level + 1} (index ${level}) | ${a.result}, ${a.time.toFixed(1)} s, ${a.coins} coins, ${a.soldiers} soldiers | ` +
            `${complete} of ${runs.length} (${rate.toFixed(1)} %) | ${count('lost')} (${medianLost}) | ${count('timeout')} |`);
  if (a.result !== 'complete') problems.push(`level ${level + 1}: the autopilot ended "${a.result}"`);
  if (a.time < 45 || a.time > 90) problems.push(`level ${level + 1}: the autopilot took ${a.time} s, outside 45-90 s`);
  if (level === 0 && rate < 80) problems.push(`level 1: random completion ${rate.toFixed(1)} % is below 80 %`);
  if (rate > previousRate) problems.push(`level ${level + 1}: random completion ${rate.toFixed(1)} % is above the level before`);
  if (level === lastLevel && rate > 40) problems.push(`level ${level + 1}: random completion ${rate.toFixed(1)} % is above 40 %`);
  if (count('timeout') > 0) problems.push(`level ${level + 1}: ${count('timeout')} random runs timed out`);
  previousRate = rate;
}

console.log(`Random pilot: seeds ${options.first}-${options.last} (phalanx-sim play N --bot random --seeds ${options.first}-${options.last} --expect end); autopilot: phalanx-sim play N --bot.\n`);
console.log('| Level | Autopilot: result, game time, coins, soldiers | Random runs complete | Random runs lost (median place) | Timeouts |');
console.log('|---|---|---|---|---|');
for (const row of rows) console.log(row);
if (options.check) {
  console.log(problems.length ? '\nThe ramp does not hold:\n' + problems.map((p) => `- ${p}`).join('\n') : '\nThe ramp holds.');
  process.exit(problems.length ? 1 : 0);
}
