// A bank page for the page scripts: the embedded files run in a vm context whose fetch,
// timers and resource list are fakes on a mocked clock.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const scriptsDir = process.env.KORVELIN_BANK_SCRIPTS ?? fileURLToPath(new URL('../../../app/bank/scripts/', import.meta.url));

export function scriptText(name) {
  return readFileSync(path.join(scriptsDir, name), 'utf8');
}

export const BASE = '/api/supreme/cx-evolution-api/v3/documents/';
export const NO_ANSWER = Symbol('no answer');

// A reply: a status and a body (text or bytes).
export const json = (value, status = 200) => ({ status, body: JSON.stringify(value) });
export const text = (body, status = 200) => ({ status, body });
export const bytes = (body, status = 200) => ({ status, body: Uint8Array.from(body) });

export class Page {
  constructor(answer) {
    this.now = 0;
    this.timers = [];
    this.seq = 0;
    this.requests = []; // { url, init, at }
    this.resources = [];
    this.answer = answer;
    this.sandbox = {
      setTimeout: (fn, ms) => {
        this.timers.push({ at: this.now + (ms ?? 0), fn, seq: this.seq++ });
        return this.seq;
      },
      fetch: (url, init) => this.fetch(url, init),
      btoa,
      TextEncoder,
      performance: {
        getEntriesByType: (type) => (type === 'resource' ? this.resources.map((name) => ({ name })) : []),
      },
    };
    this.sandbox.window = this.sandbox;
    vm.createContext(this.sandbox);
  }

  fetch(url, init) {
    this.requests.push({ url, init, at: this.now });
    const reply = this.answer(url, this.requests.length);
    if (reply === NO_ANSWER) return Promise.reject(new this.sandbox.TypeError('Failed to fetch'));
    return Promise.resolve({
      status: reply.status,
      json: async () => JSON.parse(typeof reply.body === 'string' ? reply.body : new TextDecoder().decode(reply.body)),
      arrayBuffer: async () => {
        const data = typeof reply.body === 'string' ? new TextEncoder().encode(reply.body) : reply.body;
        return data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength);
      },
    });
  }

  // Evaluates "(<script>)(<args>)" in the page, as the program does.
  inject(name, argsJson = '') {
    return vm.runInContext(`(${scriptText(name)})(${argsJson})`, this.sandbox);
  }

  evaluate(expression) {
    return vm.runInContext(expression, this.sandbox);
  }

  // Runs the page's timers in time order until `done()` holds or nothing is left.
  async runUntil(done) {
    for (;;) {
      await new Promise((resolve) => setImmediate(resolve));
      if (done()) return;
      if (!this.timers.length) throw new Error('the page stopped before it finished');
      this.timers.sort((a, b) => a.at - b.at || a.seq - b.seq);
      const timer = this.timers.shift();
      this.now = timer.at;
      timer.fn();
    }
  }

  // The page object of a script, as plain data.
  object(name) {
    return JSON.parse(JSON.stringify(this.sandbox[name]));
  }
}

// The documents request's name and parameters.
export function parse(url) {
  const u = new URL(url, 'https://bank.test');
  return { path: u.pathname.startsWith(BASE) ? u.pathname.slice(BASE.length) : u.pathname, query: u.search, params: u.searchParams };
}

// An order parameter back to its JSON value.
export function orderParam(value) {
  return JSON.parse(Buffer.from(value, 'base64').toString('utf8'));
}
