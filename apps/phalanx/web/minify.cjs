// Shortens one of the page's files in place. The script (.js): local names made short and dead
// code dropped, while every global name (Module, FS, the canvas's handlers, what tests look at)
// stays as it is. The page (.html): its inline script the same way, its style sheet and the
// white space between its tags squeezed out (every element of the page is placed by its style, so
// that white space shows nowhere). Run after each link (site.cmake); Debian's node-terser, found
// through NODE_PATH.
const fs = require('fs');
const { minify } = require('terser');

const scriptOptions = { mangle: { toplevel: false }, compress: { toplevel: false } };

async function script(code) {
  return (await minify(code, scriptOptions)).code;
}

function styleSheet(css) {
  return css.replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s+/g, ' ')
    .replace(/\s*([{};,])\s*/g, '$1')
    .replace(/:\s+/g, ':')
    .replace(/;}/g, '}')
    .trim();
}

async function page(html) {
  const parts = [];
  // Inline scripts and the style sheet keep their own rules; the rest is markup.
  const pattern = /(<script>)([\s\S]*?)(<\/script>)|(<style>)([\s\S]*?)(<\/style>)/g;
  let at = 0;
  for (let m; (m = pattern.exec(html)) !== null; at = pattern.lastIndex) {
    parts.push(markup(html.slice(at, m.index)));
    parts.push(m[1] ? m[1] + (await script(m[2])) + m[3] : m[4] + styleSheet(m[5]) + m[6]);
  }
  parts.push(markup(html.slice(at)));
  return parts.join('');
}

function markup(text) {
  return text.replace(/<!--[\s\S]*?-->/g, '').replace(/>\s+</g, '><').replace(/\s+/g, ' ').replace(/^ | $/g, '');
}

(async () => {
  const file = process.argv[2];
  const text = fs.readFileSync(file, 'utf8');
  fs.writeFileSync(file, file.endsWith('.html') ? await page(text) : await script(text));
})().catch((error) => {
  console.error(`minify: ${error.message || error}`);
  process.exit(1);
});
