// Shortens the page's script in place: local names made short and dead code dropped, while
// every global name (Module, FS, the canvas's handlers, what tests look at) stays as it is.
// Run after each link (site.cmake); Debian's node-terser, found through NODE_PATH.
const fs = require('fs');
const { minify } = require('terser');

(async () => {
  const file = process.argv[2];
  const result = await minify(fs.readFileSync(file, 'utf8'), {
    mangle: { toplevel: false },
    compress: { toplevel: false },
  });
  fs.writeFileSync(file, result.code);
})().catch((error) => {
  console.error(`minify: ${error.message || error}`);
  process.exit(1);
});
