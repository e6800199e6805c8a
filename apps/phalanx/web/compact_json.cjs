// Copies the level folder's files into the page's data without the white space between their tokens (a sixth
// of the data's transfer). Every token stays as written, so a number keeps its form (230.0 stays
// a float) and the game reads the same documents; the copy is checked against its source.
//   node compact_json.cjs SOURCE_FOLDER DESTINATION_FOLDER FILE...   (FILEs relative to SOURCE)
const fs = require('fs');
const path = require('path');

function compact(text) {
  let out = '';
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (c === '"') {
      const start = i;
      for (++i; i < text.length && text[i] !== '"'; ++i)
        if (text[i] === '\\') ++i;
      out += text.slice(start, i + 1);
    } else if (c !== ' ' && c !== '\t' && c !== '\n' && c !== '\r') {
      out += c;
    }
  }
  return out;
}

const [source, destination, ...files] = process.argv.slice(2);
for (const file of files) {
  const from = path.join(source, file), to = path.join(destination, file);
  fs.mkdirSync(path.dirname(to), { recursive: true });
  if (!file.endsWith('.json')) {
    fs.copyFileSync(from, to);
    continue;
  }
  const text = fs.readFileSync(from, 'utf8');
  const packed = compact(text);
  // A file that does not parse is copied as it is: the game then reports it as the source says.
  let same = true;
  try {
    same = JSON.stringify(JSON.parse(text)) === JSON.stringify(JSON.parse(packed));
  } catch {
    same = null;
  }
  if (same === false) {
    console.error(`compact_json: ${from} reads differently without its white space`);
    process.exit(1);
  }
  fs.writeFileSync(to, same === null ? text : packed);
}
