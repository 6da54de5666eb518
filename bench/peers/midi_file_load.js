// npm midi-file parsing the same songs: the files are read first, only the parsing is timed.
//   node midi_file_load.js ROUNDS FILE...   prints "midi-file BEST_MS MEDIAN_MS" for the whole set
'use strict';
const fs = require('fs');
const { parseMidi } = require('midi-file');

const rounds = Number(process.argv[2]);
const songs = process.argv.slice(3).map((f) => fs.readFileSync(f));
let events = 0;
const totals = [];
// Rounds beyond those counted let the JIT settle first.
for (let r = 0; r < rounds + 5; ++r) {
  const start = process.hrtime.bigint();
  for (const song of songs) events += parseMidi(song).tracks.length;
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (r >= 5) totals.push(ms);
}
totals.sort((a, b) => a - b);
console.log(`midi-file ${totals[0].toFixed(3)} ${totals[totals.length >> 1].toFixed(3)}`);
if (events === 0) console.error('no tracks read');
