// The statements script in a faked page.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { BASE, NO_ANSWER, Page, bytes, json, orderParam, parse, text } from './page.mjs';

const PDF = [...Buffer.from('%PDF-1.4\n%%EOF')];
const EXTENSION = 'ext-3f2b1c4d-1a2b-4c3d-8e9f-0a1b2c3d4e5f';
const DOCUMENT = 'AB12CD34-5678-4ABC-9DEF-0123456789AB';
const JOB = { key: 0, id: '5012345678', from: '2025-01-01', to: '2025-01-31' };
const NO_LOGIN = 'нет входа в Т-Банк — войдите в окне банка';

// A bank that answers each document request by name; `over` replaces some of them.
function bank(over = {}) {
  const replies = {
    'get-available-balance': () => json({ balance: 1234.5 }),
    'generate-document': () => json({ extensionId: EXTENSION }),
    'get-document-preview-and-name': () => json({ documentId: DOCUMENT, name: 'справка.pdf' }),
    'get-document-file': () => bytes(PDF),
    ...over,
  };
  const counts = {};
  return (url) => {
    const name = parse(url).path.split(/[?/]/)[0];
    counts[name] = (counts[name] ?? 0) + 1;
    return replies[name](counts[name], url);
  };
}

async function runJobs(answer, jobs = [JOB]) {
  const page = new Page(answer);
  assert.equal(page.inject('statements.js', JSON.stringify(jobs)), true);
  if (Array.isArray(jobs)) assert.deepEqual(page.object('__korvelin'), { done: false, results: [], error: null });
  await page.runUntil(() => page.sandbox.__korvelin.done);
  return { page, state: page.object('__korvelin') };
}

const names = (page) => page.requests.map((r) => parse(r.url).path.split(/[?/]/)[0]);
const docParameters = (page) => {
  const order = page.requests.find((r) => parse(r.url).path === 'generate-document');
  return orderParam(parse(order.url).params.get('docParameters'));
};
const docValue = (page, name) => docParameters(page).find((p) => p.name === name)?.value[0];

test('a job ends with the PDF in base64 and the page object done', async () => {
  const { page, state } = await runJobs(bank());
  assert.deepEqual(state, { done: true, results: [{ key: 0, ok: true, data: Buffer.from(PDF).toString('base64') }], error: null });
  assert.deepEqual(names(page), ['get-available-balance', 'generate-document', 'get-document-preview-and-name', 'get-document-file']);
  assert.equal(parse(page.requests[2].url).query, `?extensionId=${EXTENSION}`);
  assert.equal(parse(page.requests[3].url).path, `get-document-file/${DOCUMENT}.pdf`);
});

test('ids the bank hands back stay in their place in the path and the query', async () => {
  const uuid = '3f2b1c4d-1a2b-4c3d-8e9f-0a1b2c3d4e5f';
  const cases = [
    { extension: `../../x?evil=1&id=${uuid}`, document: `../${uuid}/..?y=1#z` },
    { extension: `${uuid}/get-document-file/a`, document: `${uuid}?extensionId=1&` },
  ];
  for (const c of cases) {
    const { page, state } = await runJobs(bank({
      'generate-document': () => json({ extensionId: c.extension }),
      'get-document-preview-and-name': () => json({ documentId: c.document, name: 'справка.pdf' }),
    }));
    assert.equal(state.results[0].ok, true, c.extension);
    const [, , preview, file] = page.requests.map((r) => parse(r.url));
    assert.equal(preview.path, 'get-document-preview-and-name', c.extension);
    assert.deepEqual([...preview.params.entries()], [['extensionId', c.extension]]);
    assert.equal(file.path, `get-document-file/${encodeURIComponent(c.document)}.pdf`, c.document);
    assert.equal(file.query, '', c.document);
    assert.equal(decodeURIComponent(file.path.slice('get-document-file/'.length, -'.pdf'.length)), c.document);
  }
});

test('every request is a GET with the cookies and the four headers', async () => {
  const { page } = await runJobs(bank());
  for (const { url, init } of page.requests) {
    assert.ok(url.startsWith(BASE), url);
    assert.equal(init.method, 'GET');
    assert.equal(init.credentials, 'include');
    assert.deepEqual(JSON.parse(JSON.stringify(init.headers)), {
      'x-app-name': 'supreme',
      'x-app-version': '1.0.0',
      'x-platform': 'web',
      'content-type': 'application/json',
    });
  }
});

test('the order carries its parameters in key order', async () => {
  const job = { key: 0, id: '"});alert(1);({"&x=1', from: '2024-12-01', to: '2025-01-31' };
  const { page } = await runJobs(bank({ 'get-available-balance': () => json({ balance: 500 }) }), [job]);
  const balance = parse(page.requests[0].url);
  assert.equal(balance.query, `?accountId=${encodeURIComponent(job.id)}&date=2025-01-31`);
  assert.equal(balance.params.get('accountId'), job.id);
  const order = parse(page.requests[1].url);
  assert.deepEqual([...order.params.keys()], ['docParameters', 'tecmParameters', 'template', 'extensionInfo']);
  assert.equal(order.params.get('template'), '/reports/IB/movement_funds');
  assert.ok(order.query.includes('&template=%2Freports%2FIB%2Fmovement_funds&'));
  // The texts inside are compact JSON with the keys in this order.
  const raw = (key) => Buffer.from(order.params.get(key), 'base64').toString('utf8');
  assert.equal(
    raw('docParameters'),
    JSON.stringify([
      { name: 'ACCOUNT_NUMBER', value: [job.id] },
      { name: 'FLAG_STAMP', value: ['true'] },
      { name: 'FLAG_PD', value: ['false'] },
      { name: 'FLAG_RA', value: ['false'] },
      { name: 'DOCUMENT_LANGUAGE', value: ['Русский'] },
      { name: 'START_DATE', value: ['2024-12-01'] },
      { name: 'END_DATE', value: ['2025-01-31'] },
      { name: 'OTB', value: ['true'] },
      { name: 'DATE_OTB_DDS', value: ['2025-01-31'] },
      { name: 'ACCOUNT_OTB', value: ['500'] },
    ]),
  );
  assert.equal(
    raw('tecmParameters'),
    '{"documentName":"funds_movement.pdf","documentType":"Справка о движении денежных средств","properties":[]}',
  );
  assert.equal(
    raw('extensionInfo'),
    JSON.stringify({
      accountNumber: job.id,
      taskType: 'DOCUMENT_REQUEST',
      documentType: 'movement_funds',
      language: 'b577abdb-c75d-4abd-89c1-872b4b5ca0e2',
      flagStamp: 'true',
      dateFrom: '2024-12-01',
      dateTo: '2025-01-31',
    }),
  );
});

test('the balance decides OTB and the order failure names it', async () => {
  const cases = [
    { name: 'balance answered 500', balance: () => text('oops', 500), otb: 'false', account: undefined, tail: ' · без остатка' },
    { name: 'balance 500', balance: () => json({ balance: 500 }), otb: 'true', account: '500', tail: ' · с остатком' },
    { name: 'string balance', balance: () => json({ balance: '500' }), otb: 'false', account: undefined, tail: ' · без остатка' },
    { name: 'balance not JSON', balance: () => text('<html>'), otb: 'false', account: undefined, tail: ' · без остатка' },
    { name: 'no answer', balance: () => NO_ANSWER, otb: 'false', account: undefined, tail: ' · без остатка' },
  ];
  for (const c of cases) {
    const { page, state } = await runJobs(bank({ 'get-available-balance': c.balance, 'generate-document': () => text('', 404) }));
    assert.equal(docValue(page, 'OTB'), c.otb, c.name);
    assert.equal(docValue(page, 'ACCOUNT_OTB'), c.account, c.name);
    assert.equal(docValue(page, 'DATE_OTB_DDS'), c.account === undefined ? undefined : JOB.to, c.name);
    assert.deepEqual(state.results, [{ key: 0, ok: false, error: `generate-document: ответ 404${c.tail}` }], c.name);
  }
});

test('a lost login fails this job and every later one without ordering', async () => {
  const jobs = [JOB, { ...JOB, key: 1 }, { ...JOB, key: 2 }];
  const { page, state } = await runJobs(bank({ 'get-available-balance': () => text('', 401) }), jobs);
  assert.deepEqual(state.results, jobs.map((j) => ({ key: j.key, ok: false, error: NO_LOGIN })));
  assert.deepEqual(names(page), ['get-available-balance', 'get-available-balance', 'get-available-balance']);
  const preview = await runJobs(bank({ 'get-document-preview-and-name': () => text('', 403) }));
  assert.deepEqual(preview.state.results, [{ key: 0, ok: false, error: NO_LOGIN }]);
});

test('a temporary failure is retried after 3, 8 and 15 seconds', async () => {
  const { page, state } = await runJobs(bank({ 'generate-document': () => text('', 502) }));
  assert.deepEqual(state.results, [
    {
      key: 0,
      ok: false,
      error:
        'generate-document: банк не успел ответить (502) — попробуйте позже (попытки: 502, 502, 502, 502) · с остатком',
    },
  ]);
  const orders = page.requests.filter((r) => parse(r.url).path.startsWith('generate-document'));
  assert.deepEqual(orders.map((r) => r.at), [0, 3000, 11000, 26000]);

  const mixed = await runJobs(bank({ 'generate-document': (n) => (n === 1 ? text('', 502) : text('', 500)) }));
  assert.equal(mixed.state.results[0].error, 'generate-document: ответ 500 (попытки: 502, 500) · с остатком');

  const recovered = await runJobs(bank({ 'get-document-file': (n) => (n < 3 ? (n === 1 ? NO_ANSWER : text('', 429)) : bytes(PDF)) }));
  assert.equal(recovered.state.results[0].ok, true);

  const silent = await runJobs(bank({ 'get-document-file': () => NO_ANSWER }));
  assert.equal(
    silent.state.results[0].error,
    'get-document-file: нет ответа банка (попытки: нет ответа, нет ответа, нет ответа, нет ответа)',
  );
});

test('answers without the expected numbers or file fail the job', async () => {
  const cases = [
    { over: { 'generate-document': () => text('', 404) }, balance: () => text('', 500), error: 'generate-document: ответ 404 · без остатка' },
    { over: { 'generate-document': () => json({ extensionId: null }) }, error: 'банк не вернул номер справки' },
    { over: { 'generate-document': () => json({}) }, error: 'банк не вернул номер справки' },
    { over: { 'generate-document': () => json({ extensionId: '12345' }) }, error: 'банк не вернул номер справки' },
    { over: { 'get-document-preview-and-name': () => json({ documentId: 'doc' }) }, error: 'банк не вернул номер документа' },
    { over: { 'get-document-file': () => text('<!DOCTYPE html><html></html>') }, error: 'банк вернул не PDF' },
    { over: { 'get-document-file': () => bytes([0x25, 0x50, 0x44, 0x46]) }, error: 'банк вернул не PDF' },
    { over: { 'get-document-preview-and-name': () => text('', 404) }, error: 'get-document-preview-and-name: ответ 404' },
  ];
  for (const c of cases) {
    const over = { ...c.over, ...(c.balance ? { 'get-available-balance': c.balance } : {}) };
    const { state } = await runJobs(bank(over));
    assert.deepEqual(state.results, [{ key: 0, ok: false, error: c.error }], c.error);
  }
  const notJson = await runJobs(bank({ 'get-document-preview-and-name': () => text('<html>') }));
  assert.equal(notJson.state.results[0].ok, false);
  assert.ok(notJson.state.results[0].error.length > 0);
});

test('a large file goes through 32 KiB slices and back unchanged', async () => {
  const file = new Uint8Array(100 * 1024);
  file.set(PDF);
  for (let i = PDF.length; i < file.length; i++) file[i] = (i * 7919) % 256;
  const page = new Page(bank({ 'get-document-file': () => ({ status: 200, body: file }) }));
  const lengths = [];
  const StringInPage = page.evaluate('String');
  const fromCharCode = StringInPage.fromCharCode;
  StringInPage.fromCharCode = function (...codes) {
    lengths.push(codes.length);
    return fromCharCode.apply(this, codes);
  };
  page.inject('statements.js', JSON.stringify([JOB]));
  await page.runUntil(() => page.sandbox.__korvelin.done);
  const [result] = page.object('__korvelin').results;
  assert.equal(result.ok, true);
  assert.deepEqual(Buffer.from(result.data, 'base64'), Buffer.from(file));
  assert.deepEqual(lengths.filter((n) => n > 1000), [32768, 32768, 32768, 4096]);
});

test('each job after the first starts 1 500 ms after the one before ends', async () => {
  const jobs = [JOB, { ...JOB, key: 1, id: '5012345679' }, { ...JOB, key: 2, id: '5012345680' }];
  const { page, state } = await runJobs(bank({ 'generate-document': (n) => (n === 1 ? text('', 404) : json({ extensionId: EXTENSION })) }), jobs);
  assert.deepEqual(state.results.map((r) => [r.key, r.ok]), [[0, false], [1, true], [2, true]]);
  const starts = page.requests.map((r, i) => [names(page)[i], r.at]).filter(([name]) => name === 'get-available-balance');
  assert.deepEqual(starts.map(([, at]) => at), [0, 1500, 3000]);
});

test('a job list that is no array ends the loop with its error', async () => {
  const { state } = await runJobs(bank(), {});
  assert.equal(state.done, true);
  assert.deepEqual(state.results, []);
  assert.match(state.error, /^TypeError: /);
});
