// Debian's Chromium for the browser tests: headless, software WebGL, the sandbox off only for root.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export function chromiumOnPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (PHALANX_DEPS_EXTRA=web scripts/deps.sh installs it)');
}

export function launchChromium() {
  return chromium.launch({
    executablePath: chromiumOnPath(),
    headless: true,
    // Chromium refuses to start as root with its sandbox on; other users keep it.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
}
