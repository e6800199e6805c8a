// Plays the window app under a virtual X display as a person at a desktop would: every start by
// a key or a click, every button pressed by a mouse click where the app says it is, through the X
// server (xdotool), never by calling into the game. The app runs with --report (one JSON line of
// what the player sees each time the level, the panel or the pause changes) and --speed 4.
//
// 1. The random pilot with a seed that loses level 2: the window fits the 1280 x 720 screen and
//    opens on the level-choice screen, "Level 2" is clicked, the level waits, the right arrow key
//    starts it, the lose panel shows with Restart and Levels apart (in the window as it opened
//    and made 1280 x 720), Restart is clicked, and the level is back: level 2, no coins, every
//    soldier full size, waiting. (Level 1 cannot be lost: its 8 swordsmen beat its 5 archers
//    whatever gates and traps the army takes.)
// 2. Level 1 with the autopilot: each level started by a key (odd levels, A/D or an arrow) or a
//    click (even levels), played to its level-complete panel, whose coins must equal the HUD's
//    count; Next is clicked, through level 5 and back to level 1. Escape closes the window.
// Usage: with_xvfb.sh 1280x720x24 node play_window.mjs PHALANX
import { execFileSync, spawn } from 'node:child_process';
import readline from 'node:readline';
import { buttonGap, check, finish } from '../web/checks.mjs';

const app = process.argv[2];
const losingLevel = 2, losingSeed = 5;  // phalanx-sim play 2 --bot random --seed 5 loses it
const levelTimeoutMs = 120000;
const minButtonGap = 8;  // window units; two buttons closer than this read as one


const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The app's reports, in order, and a way to wait for one.
function launch(args) {
  const child = spawn(app, [...args, '--report', '--speed', '4'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const game = { child, states: [], latest: null, exited: null, waiters: [] };
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    if (!line.startsWith('{')) return;
    const s = JSON.parse(line);
    game.states.push(s);
    game.latest = s;
    for (const w of [...game.waiters]) if (w.test(s)) { game.waiters.splice(game.waiters.indexOf(w), 1); w.resolve(s); }
  });
  child.on('exit', (code) => { game.exited = code; });
  game.until = (test, timeout) => new Promise((resolve) => {
    if (game.latest && test(game.latest)) return resolve(game.latest);
    const w = { test, resolve };
    game.waiters.push(w);
    setTimeout(() => { const i = game.waiters.indexOf(w); if (i >= 0) { game.waiters.splice(i, 1); resolve(null); } }, timeout);
  });
  return game;
}

async function windowOf() {
  for (let i = 0; i < 100; ++i) {
    try {
      return xdotool('search', '--onlyvisible', '--name', '^Phalanx$').split('\n')[0];
    } catch {
      await sleep(100);
    }
  }
  throw new Error('the Phalanx window never appeared');
}

// The pointer over the window (so its keys go there: no window manager runs), then a key press.
function key(win, name) {
  xdotool('mousemove', '--window', win, 20, 20);
  xdotool('key', name);
}
function click(win, x, y) {
  xdotool('mousemove', '--window', win, Math.round(x), Math.round(y));
  xdotool('click', 1);
}
function clickButton(win, state, word) {
  const b = state && state.buttons.find((button) => button.name.includes(word));
  if (!b) return false;
  click(win, b.x + b.width / 2, b.y + b.height / 2);
  return true;
}

async function quit(game, win) {
  key(win, 'Escape');
  for (let i = 0; i < 50 && game.exited === null; ++i) await sleep(100);
  return game.exited;
}

try {
  // ---- 1. chosen, lost, restarted
  const lose = launch(['--bot', 'random', '--seed', losingSeed]);
  const choice = await lose.until((s) => s.level === 1 && s.buttons.some((b) => b.name === `Level${losingLevel}`), 20000);
  const win = await windowOf();
  check(choice && choice.window[1] <= 720 && choice.window[0] < choice.window[1],
        `the window opens portrait inside the 1280 x 720 screen (${choice && choice.window.join(' x ')})`);
  check(Boolean(choice), 'without --level the game opens on the level-choice screen');
  await sleep(300);
  check(clickButton(win, lose.latest, `Level${losingLevel}`), `the level-choice screen shows a Level ${losingLevel} button`);
  const first = await lose.until((s) => s.level === losingLevel && s.panel === null, 5000);
  await sleep(500);
  check(first && lose.latest.running === false, `clicking it loaded level ${losingLevel}, waiting for the first key or click`);
  key(win, 'Right');
  check(Boolean(await lose.until((s) => s.running, 5000)), 'the right arrow key started the level');
  const lost = await lose.until((s) => s.panel === 'lose', levelTimeoutMs);
  check(lost && lost.soldiers === 0, `the random pilot (seed ${losingSeed}) lost level ${losingLevel}`);
  let gap = lost && buttonGap(lost.buttons, 'Restart', 'Levels');
  check(gap >= minButtonGap, `the lose panel's Restart and Levels stand ${gap} units apart (at least ${minButtonGap})`);
  xdotool('windowsize', win, 1280, 720);
  const wide = await lose.until((s) => s.panel === 'lose' && s.window[0] > s.window[1], 5000);
  gap = wide && buttonGap(wide.buttons, 'Restart', 'Levels');
  check(gap >= minButtonGap, `made 1280 x 720 (${wide && wide.window.join(' x ')}), they stand ${gap} units apart`);
  check(clickButton(win, lose.latest, 'Restart'), 'the lose panel shows a Restart button');
  const again = await lose.until((s) => s.panel === null, 5000);
  check(again && again.level === losingLevel && again.coins === 0 && !again.running,
        `clicking Restart restarted level ${losingLevel}, waiting (${again && JSON.stringify({ level: again.level, running: again.running })})`);
  check(again && first && again.growing === 0 && again.soldiers === first.soldiers,
        `the restarted level's soldiers are all full size (${again && again.soldiers} soldiers, ${again && again.growing} growing in)`);
  check(await quit(lose, win) === 0, 'Escape closed the window');

  // ---- 2. every level by the autopilot, Next clicked on each panel
  const tour = launch(['--level', '1', '--bot']);
  await tour.until((s) => s.level === 1, 20000);
  const tourWin = await windowOf();
  const starts = ['a', null, 'Left', null, 'd'];
  for (const level of [1, 2, 3, 4, 5]) {
    await sleep(300);
    const shown = tour.latest;
    check(shown.level === level && shown.panel === null && !shown.running, `level ${level} is loaded and waits`);
    const how = starts[level - 1];
    if (how) key(tourWin, how);
    else click(tourWin, shown.window[0] / 2, shown.window[1] * 0.6);
    check(Boolean(await tour.until((s) => s.running, 5000)), `${how ? `the ${how} key` : 'a click'} started level ${level}`);
    const end = await tour.until((s) => s.panel !== null, levelTimeoutMs);
    check(end && end.panel === 'complete', `the autopilot completed level ${level}`);
    check(end && end.panelCoins === String(end.coins), `level ${level}'s panel shows the HUD's ${end && end.coins} coins (panel: ${end && end.panelCoins})`);
    check(clickButton(tourWin, end, 'Next'), `level ${level}'s panel shows a Next button`);
    const next = level === 5 ? 1 : level + 1;
    check(Boolean(await tour.until((s) => s.level === next && s.panel === null, 5000)), `clicking Next loaded level ${next}`);
  }
  check(await quit(tour, tourWin) === 0, 'Escape closed the window');
} catch (e) {
  check(false, String(e));
}
finish('window');
