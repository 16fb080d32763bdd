// The page: runs one of the four programs at a time, each a WebAssembly module started
// afresh for every run, as a process is. It gives the module its settings (from the
// query), its files, its screen (the canvas) and its keys, and keeps the adapter's font
// memory in the browser's storage from one program to the next.

const programs = ['springlit', 'springnormal', 'shipfly', 'chargen'];

// Query parameters and the MODE13_* variables they set, with the same meanings.
const settingNames = ['display', 'keys', 'clock', 'frame_ms', 'memory_kb', 'max_frames'];

// Where the programs' font state file is in each module's file system, and where the
// page keeps it between runs.
const fontStateFolder = '/home/web_user/.local/state/mode13';
const fontStateFile = fontStateFolder + '/font-memory.bin';
const fontStorageKey = 'mode13.font-memory';

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const statusLine = document.getElementById('status');
const output = document.getElementById('output');

// ---- Messages -------------------------------------------------------------------------

function say(text, isError = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle('error', isError);
}

function addOutput(text, isError) {
  const line = document.createElement('span');
  line.textContent = text + '\n';
  if (isError) line.className = 'error';
  output.append(line);
  output.scrollTop = output.scrollHeight;
  (isError ? console.error : console.log)(text);
}

// ---- The query ------------------------------------------------------------------------

class QueryError extends Error {}

// The program to start at once (or none) and the MODE13_* variables of the query.
// A run driven by a key script or a frame count runs on the virtual clock alone, as
// MODE13_DISPLAY=none does on Linux, unless the query says otherwise.
function readQuery(search) {
  const query = new URLSearchParams(search);
  const variables = {};
  for (const [name, value] of query) {
    if (name === 'program') continue;
    if (!settingNames.includes(name)) {
      throw new QueryError(`unknown query parameter '${name}' (known: program, ` +
                           `${settingNames.join(', ')})`);
    }
    variables['MODE13_' + name.toUpperCase()] = value;
  }
  const program = query.get('program');
  if (program !== null && !programs.includes(program)) {
    throw new QueryError(`program must be ${programs.join(', ')}, got '${program}'`);
  }
  const scripted = query.has('keys') || query.has('max_frames');
  if (scripted && !query.has('display')) variables.MODE13_DISPLAY = 'none';
  return { program, variables };
}

// ---- Files ----------------------------------------------------------------------------

// The files every program finds in its folder: the ship, and whatever the user added.
const files = new Map();
const fileList = document.getElementById('files');

function showFiles() {
  fileList.textContent = 'Files for shipfly: ' + [...files.keys()].join(', ');
}

async function addFile(file) {
  const name = file.name;
  if (name === '' || name === '.' || name === '..' || name.includes('/')) {
    say(`A file named '${name}' cannot be added`, true);
    return null;
  }
  files.set(name, new Uint8Array(await file.arrayBuffer()));
  if (running) running.module.FS.writeFile('/' + name, files.get(name));
  showFiles();
  say(`Added ${name}: type its name in shipfly's dialogue.`);
  return name;
}

async function loadShip() {
  const response = await fetch('ship.bmp');
  if (!response.ok) throw new Error(`ship.bmp: ${response.status} ${response.statusText}`);
  files.set('ship.bmp', new Uint8Array(await response.arrayBuffer()));
  showFiles();
}

// Bytes as base64, in pieces: a call takes only so many arguments.
function toBase64(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return btoa(text);
}

// ---- Font memory ----------------------------------------------------------------------

function storedFont() {
  const text = localStorage.getItem(fontStorageKey);
  if (text === null) return null;
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

function keepFont(FS) {
  if (!FS.analyzePath(fontStateFile).exists) return;
  const bytes = FS.readFile(fontStateFile);
  localStorage.setItem(fontStorageKey, toBase64(bytes));
}

// ---- The screen -----------------------------------------------------------------------

// What was shown last, for scripts: palette indices and the 256 colours of 8 bits.
const shown = { width: 0, height: 0, pixels: new Uint8Array(0), palette: new Uint8Array(768) };
let image = null;
const rgba = new Uint32Array(256);

function show(pixels, width, height, palette, framesShown) {
  if (canvas.width !== width || canvas.height !== height || !image) {
    canvas.width = width;
    canvas.height = height;
    image = context.createImageData(width, height);
  }
  shown.width = width;
  shown.height = height;
  shown.pixels = pixels.slice();
  shown.palette = palette.slice();
  for (let i = 0; i < 256; ++i) {  // little-endian: red in the lowest byte
    rgba[i] = 0xff000000 | (palette[3 * i + 2] << 16) | (palette[3 * i + 1] << 8) | palette[3 * i];
  }
  const out = new Uint32Array(image.data.buffer);
  for (let i = 0; i < out.length; ++i) out[i] = rgba[pixels[i]];
  context.putImageData(image, 0, 0);
  rate.frameShown(framesShown);
}

// Frames the program shows in each second of the page's clock.
const rate = {
  element: document.getElementById('rate'),
  framesPerSecond: 0,
  startFrames: 0,
  startTime: 0,
  firstFrameMs: null,  // since the page was asked for
  frameShown(frames) {
    const now = performance.now();
    if (this.firstFrameMs === null) this.firstFrameMs = now;
    if (now - this.startTime < 1000) return;
    if (this.startTime) this.framesPerSecond = (frames - this.startFrames) * 1000 / (now - this.startTime);
    this.startFrames = frames;
    this.startTime = now;
    this.element.textContent = `${this.framesPerSecond.toFixed(0)} frames/s`;
  },
  reset() {
    this.startTime = 0;
    this.framesPerSecond = 0;
    this.element.textContent = '';
  },
};

// ---- Keys -----------------------------------------------------------------------------

// The page's input on its way to the running program, which takes it at its next
// platform call; programs waiting for input are woken when it comes.
const input = {
  events: [],
  waiting: [],
  push(event) {
    this.events.push(event);
    for (const wake of this.waiting.splice(0)) wake();
  },
  take() { return this.events.shift(); },
  whenInput(wake) { this.waiting.push(wake); },
};

const keyDown = 1;
const keyUp = 2;
const screenshotAsked = 3;
const recordingToggled = 4;

// KeyboardEvent.key is the character typed when it is one character (a code point).
function typedCharacter(event) {
  const characters = [...event.key];
  return characters.length === 1 ? characters[0].codePointAt(0) : 0;
}

function onKey(event, kind) {
  if (!running || event.target instanceof HTMLInputElement) return;
  // Escape, Tab, F1-F12, the arrows, Space and the rest are the program's, not the browser's.
  event.preventDefault();
  input.push({ kind, code: event.code, character: kind === keyDown ? typedCharacter(event) : 0,
               ctrl: event.ctrlKey, alt: event.altKey, repeat: event.repeat });
}

document.addEventListener('keydown', (event) => onKey(event, keyDown));
document.addEventListener('keyup', (event) => onKey(event, keyUp));

// ---- Running a program ----------------------------------------------------------------

let running = null;  // { program, module }
let pageVariables = {};

function setRunning(program) {
  running = program;
  for (const control of document.querySelectorAll('#programs button, #programs input')) {
    control.disabled = running !== null;
  }
  for (const id of ['stop', 'screenshot', 'record']) {
    document.getElementById(id).disabled = running === null;
  }
  showRecording(false);
}

function showRecording(recording) {
  document.getElementById('record').textContent = recording ? 'Stop recording' : 'Record';
}

// A file the program made, downloaded as <program>-<name>.
function download(program, bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes]));
  link.download = `${program.name}-${name}`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// A program that ends on a text screen leaves it up until a key, as the window does.
function ended(program, exitCode) {
  if (running !== program) return;  // a run the user stopped
  keepFont(program.module.FS);
  if (!program.endedOnText) {
    offerPrograms(program, exitCode);
    return;
  }
  say(`${program.name} has ended: press a key.`);
  document.addEventListener('keydown', function pressed(event) {
    if (event.repeat) return;
    document.removeEventListener('keydown', pressed);
    if (running === program) offerPrograms(program, exitCode);
  });
}

function offerPrograms(program, exitCode) {
  setRunning(null);
  document.title = `mode13: ended ${exitCode}`;
  say(`${program.name} ended with exit code ${exitCode}. Choose a program.`, exitCode !== 0);
}

// Each run is a new instance of the program's module: memory, files and clock of its own.
async function run(name, args = []) {
  const program = { name, module: null, endedOnText: false };
  setRunning(program);
  rate.reset();
  output.textContent = '';
  document.title = `mode13: ${name}`;
  say(`${name} is running.`);
  canvas.focus();
  const { default: createProgram } = await import(`./${name}.js`);
  const setUp = (module) => {
    program.module = module;
    Object.assign(module.ENV, pageVariables);
    for (const [file, bytes] of files) module.FS.writeFile('/' + file, bytes);
    const font = storedFont();
    if (font) {
      module.FS.mkdirTree(fontStateFolder);
      module.FS.writeFile(fontStateFile, font);
    }
  };
  const page = {
    show,
    endedOnText: () => { program.endedOnText = true; },
    download: (bytes, file) => download(program, bytes, file),
    recording: showRecording,
    takeInput: () => (running === program ? input.take() : undefined),
    whenInput: (wake) => input.whenInput(() => { if (running === program) wake(); }),
  };
  const module = await createProgram({
    arguments: args,
    mode13Page: page,
    preRun: [(module) => setUp(module)],
    print: (text) => addOutput(text, false),
    printErr: (text) => addOutput(text, true),
    onExit: (code) => ended(program, code),
  });
  // A main that has handed the browser its turn returns to no caller: its return is the
  // program's exit, as on Linux (the exit handlers, then onExit).
  if (module.Asyncify.currData) module.Asyncify.whenDone().then((code) => module._mode13_exit(code));
}

// A program's exit ends its run by unwinding the module's stack with an ExitStatus, which
// nothing catches: that is no error of the page.
function isExit(error) {
  return error !== null && typeof error === 'object' && error.name === 'ExitStatus';
}
window.addEventListener('error', (event) => { if (isExit(event.error)) event.preventDefault(); });
window.addEventListener('unhandledrejection', (event) => {
  if (isExit(event.reason)) event.preventDefault();
});

// A stopped program is never woken again, as a killed process never runs again.
function stop() {
  if (!running) return;
  const name = running.name;
  setRunning(null);
  say(`${name} was stopped. Choose a program.`);
  document.title = 'mode13';
}

// ---- The page's controls --------------------------------------------------------------

function connectControls() {
  for (const button of document.querySelectorAll('#programs button')) {
    button.addEventListener('click', () => run(button.dataset.program));
  }
  const fontFile = document.getElementById('font-file');
  fontFile.addEventListener('change', async () => {
    const file = fontFile.files[0];
    fontFile.value = '';
    if (!file) return;
    const name = await addFile(file);
    if (name) run('chargen', [name]);
  });
  const pictureFile = document.getElementById('picture-file');
  pictureFile.addEventListener('change', async () => {
    for (const file of pictureFile.files) await addFile(file);
    pictureFile.value = '';
    canvas.focus();
  });
  document.getElementById('stop').addEventListener('click', stop);
  for (const [id, kind] of [['screenshot', screenshotAsked], ['record', recordingToggled]]) {
    document.getElementById(id).addEventListener('click', () => {
      input.push({ kind, code: '', character: 0, ctrl: false, alt: false, repeat: false });
      canvas.focus();
    });
  }
  document.getElementById('reset-font').addEventListener('click', () => {
    localStorage.removeItem(fontStorageKey);
    say('The adapter\'s font is the built-in one again from the next program on.');
  });
  document.getElementById('fullscreen').addEventListener('click', () => {
    document.getElementById('screen-area').requestFullscreen();
    canvas.focus();
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    for (const file of event.dataTransfer.files) await addFile(file);
  });
}

// For scripts and tests: the screen last shown and the frames per second.
window.mode13 = {
  screen() {
    return {
      width: shown.width,
      height: shown.height,
      pixels: toBase64(shown.pixels),
      palette: [...shown.palette],
    };
  },
  get framesPerSecond() { return rate.framesPerSecond; },
  get firstFrameMs() { return rate.firstFrameMs; },
};

async function start() {
  connectControls();
  let query;
  try {
    query = readQuery(location.search);
  } catch (error) {
    if (!(error instanceof QueryError)) throw error;
    say('mode13: ' + error.message, true);
    console.error('mode13: ' + error.message);
    document.title = 'mode13: ended 125';
    return;
  }
  pageVariables = query.variables;
  await loadShip();
  if (query.program) run(query.program);
}

start();
