// The statements screen on the small world as of 5 May 2025, with "Счёт ozon 5" closed at
// zero and archived: PDF import with real statement files, the new-contract dialog, the
// recent statements and the coverage grid.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { builtStand, type Backend } from './backend';
import { callCounts, openWorld, saveScreenshots, settled, sharedWorld, worldToday, type WorldPage } from './screens';
import { tbankStatementPdf, type TBankStatement } from './statementPdf';

const world = sharedWorld('small', [
  ['set_snapshot', { account: 'ozon/schet-5', dayIso: worldToday, amount: '0', note: 'закрыт' }],
  ['registry_edit', { edit: { op: 'set_archived', folder: 'ozon/schet-5', archived: true } }],
]);

const mayRows = [
  { day: '2025-05-01', kopecks: -45_000, description: 'Кофейня' },
  { day: '2025-05-02', kopecks: -120_000, description: 'Продукты' },
  { day: '2025-05-03', kopecks: 500_000, description: 'Перевод от Анны' },
];
const statement = (account: string): TBankStatement => ({ account, from: '2025-05-01', to: '2025-05-04', made: '2025-05-05', rows: mayRows });

interface Upload {
  name: string;
  mimeType: string;
  buffer: Buffer;
}

// (1) a statement of "Счёт t-bank 1", (2) the same of a contract the directory lacks,
// (3) a picture.
async function batch(): Promise<Upload[]> {
  return [
    { name: 'tbank-1000.pdf', mimeType: 'application/pdf', buffer: await tbankStatementPdf(statement('40817810000000001000')) },
    { name: 'tbank-12345.pdf', mimeType: 'application/pdf', buffer: await tbankStatementPdf(statement('40817810000000012345')) },
    { name: 'scan.jpg', mimeType: 'image/jpeg', buffer: Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]) },
  ];
}

async function openStatements(dir: string): Promise<WorldPage> {
  const w = await openWorld(dir);
  await w.page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).click();
  await w.page.locator('.coverage-grid').waitFor();
  await settled(w.backend);
  return w;
}

// Each line of the import list as [file, text, badge].
const lines = (page: Page) =>
  page.locator('.reply-row').evaluateAll((rows) =>
    rows.map((r) => [r.querySelector('.reply-file')!.textContent, r.querySelector('.reply-text')!.textContent, r.querySelector('.badge')!.textContent]));

// Records every length the import list takes, from now on.
async function watchLines(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen: number[] = [];
    (window as unknown as { __lines: number[] }).__lines = seen;
    new MutationObserver(() => {
      const n = document.querySelectorAll('.reply-row').length;
      if (seen.at(-1) !== n) seen.push(n);
    }).observe(document.querySelector('.pdf-import')!, { childList: true, subtree: true });
  });
}
const lineLengths = (page: Page) => page.evaluate(() => (window as unknown as { __lines: number[] }).__lines);

function importCalls(backend: Backend, from: number) {
  return backend.calls.slice(from).filter((c) => c.name === 'import_pdf');
}

// Every import was sent only after the previous one was answered.
function expectOneAtATime(backend: Backend, from: number, count: number): void {
  const calls = importCalls(backend, from);
  expect(calls.map((c) => (c.args as { name: string }).name)).toHaveLength(count);
  for (let i = 1; i < calls.length; i++) expect(calls[i]!.start).toBeGreaterThanOrEqual(calls[i - 1]!.end!);
}

const batchLines = [
  ['tbank-1000.pdf', '+3 операции, остаток на 05.05.2025', 'загружена'],
  ['tbank-12345.pdf', 'Т-Банк, договор …2345 не в справочнике', 'новый договор'],
  ['scan.jpg', 'оставлен во входящих: scan.jpg: кодировка не распознана: это не текст UTF-8, windows-1251, cp866 или KOI8-R', 'ошибка'],
];

// After the batch: one overview reload once the last answer is in, then the dialog on line 2.
async function expectBatchDone(w: WorldPage, from: number): Promise<void> {
  const dialog = w.page.getByRole('dialog');
  await dialog.waitFor();
  await settled(w.backend);
  expect(await lines(w.page)).toEqual(batchLines);
  expectOneAtATime(w.backend, from, 3);
  expect(callCounts(w.backend, from).overview).toBe(1);
  const reload = w.backend.calls.slice(from).find((c) => c.name === 'overview')!;
  expect(reload.start).toBeGreaterThanOrEqual(importCalls(w.backend, from).at(-1)!.end!);
  expect(await w.page.locator('.reply-row').nth(1).getByRole('button', { name: 'Завести счёт' }).count()).toBe(1);
  expect(await dialog.locator('.dialog-title').textContent()).toBe('Новый договор');
  expect(await dialog.locator('.dialog-description').textContent()).toBe(
    'Т-Банк, счёт физлица …2345, RUB, 01.05.2025–04.05.2025. Такого договора нет в справочнике.');
}

const options = (w: WorldPage) => w.page.getByRole('dialog').locator('option').allTextContents();

describe('PDF import', () => {
  it('sends a chosen batch one file at a time and adopts the new contract as a new account', async () => {
    const w = await openStatements(await world.copy());
    const files = await batch();
    await watchLines(w.page);
    const from = w.backend.calls.length;
    await w.page.locator('.pdf-import input[type="file"]').setInputFiles(files);

    await expectBatchDone(w, from);
    expect(await lineLengths(w.page)).toEqual([1, 2, 3]);
    expect(await options(w)).toEqual(['Счёт t-bank 1 · RUB', 'Валютный USD 7 · USD']);
    await saveScreenshots(w.page, 'statements-dialog');

    const dialog = w.page.getByRole('dialog');
    await dialog.getByRole('radio', { name: 'Новый счёт' }).click();
    const name = dialog.getByRole('textbox', { name: 'Название счёта' });
    expect(await name.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await dialog.getByRole('button', { name: 'Завести и загрузить' }).isDisabled()).toBe(true);
    await name.fill('Накопительный');
    const beforeAdopt = w.backend.calls.length;
    await dialog.getByRole('button', { name: 'Завести и загрузить' }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled(w.backend);
    const adopt = w.backend.calls.slice(beforeAdopt).filter((c) => c.name === 'adopt_pdf');
    expect(adopt.map((c) => c.args)).toEqual([{ inbox: 'tbank-12345.pdf', folder: null, name: 'Накопительный' }]);
    expect(await lines(w.page)).toEqual([
      batchLines[0],
      ['tbank-12345.pdf', '+3 операции, остаток на 05.05.2025', 'загружена'],
      batchLines[2],
    ]);
    expect(callCounts(w.backend, beforeAdopt).overview).toBe(1);
    // The reloaded overview reaches the page a moment after the stand answers it.
    await expect.poll(() => w.page.locator('.sidebar .sidebar-item-label').allTextContents()).toContain('Накопительный');
    expect(await w.page.locator('.page-subtitle').textContent()).toBe('130 выписок · 9 счетов');
    await w.page.mouse.move(1200, 10);
    await saveScreenshots(w.page, 'statements');

    // The same file again changes nothing.
    const again = w.backend.calls.length;
    await w.page.locator('.pdf-import input[type="file"]').setInputFiles([files[0]!]);
    await expect.poll(() => lines(w.page)).toEqual([['tbank-1000.pdf', 'уже загружена', 'без изменений']]);
    await settled(w.backend);
    expect(callCounts(w.backend, again)).toEqual({ import_pdf: 1, overview: 1, statements: 1 });
  });

  it('takes the same batch as a drop, and a drop while busy sends nothing', async () => {
    const w = await openStatements(await world.copy());
    const files = (await batch()).map((f) => ({ name: f.name, type: f.mimeType, bytes: [...f.buffer] }));
    await watchLines(w.page);
    const from = w.backend.calls.length;
    const droppedWhileBusy = await w.page.evaluate(async (list) => {
      const zone = document.querySelector('.pdf-import .dropzone')!;
      const drop = (items: typeof list) => {
        const data = new DataTransfer();
        for (const f of items) data.items.add(new File([new Uint8Array(f.bytes)], f.name, { type: f.type }));
        zone.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      };
      drop(list);
      // Once the zone shows it is busy, another drop.
      while (!document.querySelector('.dropzone-busy')) await new Promise((r) => requestAnimationFrame(r));
      const busyTitle = document.querySelector('.dropzone-title')!.textContent;
      drop(list.slice(0, 1));
      return busyTitle;
    }, files);
    expect(droppedWhileBusy).toBe('Загружаю…');
    await expectBatchDone(w, from);
    expect(await lineLengths(w.page)).toEqual([1, 2, 3]);
    expect(await w.page.locator('.dropzone-title').textContent()).toBe('Перетащите сюда выписки');

    // Closed without an account: the line keeps waiting and opens the dialog again.
    await w.page.getByRole('dialog').getByRole('button', { name: 'Не заводить счёт' }).click();
    expect(await w.page.getByRole('dialog').count()).toBe(0);
    expect((await lines(w.page))[1]).toEqual(batchLines[1]);
    await w.page.getByRole('button', { name: 'Завести счёт' }).click();
    expect(await options(w)).toEqual(['Счёт t-bank 1 · RUB', 'Валютный USD 7 · USD']);
    await settled(w.backend);
    expect(callCounts(w.backend, from)).toEqual({ import_pdf: 3, overview: 1, statements: 1 });
  });

  it('continues an archived account with the new contract and brings it back', async () => {
    const dir = await world.copy();
    const stand = builtStand(dir, { today: worldToday });
    try {
      for (const [cmd, args] of [
        ['set_snapshot', { account: 't-bank/schet-1', dayIso: worldToday, amount: '0', note: '' }],
        ['registry_edit', { edit: { op: 'set_archived', folder: 't-bank/schet-1', archived: true } }],
      ] as const) expect(await stand.invoke(cmd, args), cmd).not.toHaveProperty('err');
    } finally {
      await stand.close();
    }
    const w = await openStatements(dir);
    expect(await w.page.locator('.coverage-label[title="Т-Банк · Счёт t-bank 1 · в архиве"]').count()).toBe(1);
    await w.page.locator('.pdf-import input[type="file"]').setInputFiles([(await batch())[1]!]);
    const dialog = w.page.getByRole('dialog');
    await dialog.waitFor();
    expect(await options(w)).toEqual(['Счёт t-bank 1 · RUB · в архиве', 'Валютный USD 7 · USD']);
    expect(await dialog.locator('.contract-note').textContent()).toBe('Договор станет ещё одним номером этого счёта; счёт из архива вернётся.');
    const from = w.backend.calls.length;
    await dialog.getByRole('button', { name: 'Завести и загрузить' }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled(w.backend);
    expect(w.backend.calls.slice(from).filter((c) => c.name === 'adopt_pdf').map((c) => c.args)).toEqual([
      { inbox: 'tbank-12345.pdf', folder: 't-bank/schet-1', name: '' },
    ]);
    // The hand-entered zero of that day stays the balance.
    expect(await lines(w.page)).toEqual([['tbank-12345.pdf', '+3 операции', 'загружена']]);
    await expect.poll(() => w.page.locator('.coverage-label[title="Т-Банк · Счёт t-bank 1"]').count()).toBe(1);
  });
});

// The hover hint of one coverage cell: the account's row, the month's column (1 = the first).
async function cellHint(page: Page, rowTitle: string, column: number): Promise<string | null> {
  const cell = page.locator(`.coverage-label[title="${rowTitle}"]`).locator(`xpath=following-sibling::*[${column}]`);
  await cell.hover();
  const tip = page.locator('.tip');
  await tip.waitFor();
  const text = await tip.textContent();
  await page.mouse.move(1200, 10);
  await tip.waitFor({ state: 'detached' });
  return text;
}

describe('the page', () => {
  it('counts the statements, folds the recent ones and lists the banks\' documents', async () => {
    const w = await openStatements(world.dir);
    expect(await w.page.locator('.page-title').textContent()).toBe('Выписки');
    expect(await w.page.locator('.page-subtitle').textContent()).toBe('128 выписок · 8 счетов');
    expect(await w.page.locator('.card-title').allTextContents()).toEqual(['Из веб-версий банков', 'Последние загрузки', 'Покрытие по месяцам']);
    expect(await w.page.locator('.dropzone-title').textContent()).toBe('Перетащите сюда выписки');
    expect(await w.page.locator('.dropzone-hint').textContent()).toBe('PDF девяти банков; CSV, XLSX, OFX и 1С любого банка. Сверка до копейки: не сошлась — во входящих, не сверено — отмечено');
    expect(await w.page.locator('.dropzone input').getAttribute('accept')).toBe('application/pdf,.pdf,.csv,.txt,.xlsx,.ofx,.qfx');

    const recent = w.page.locator('.recent-card');
    expect(await recent.getByRole('columnheader').allTextContents()).toEqual(['Файл', 'Счёт', 'Период', 'Загружена', '', '']);
    const rows = recent.locator('.recent-row:not(.recent-head)');
    expect(await rows.count()).toBe(5);
    await recent.getByRole('button', { name: 'Показать все · 128 выписок' }).click();
    await expect.poll(() => rows.count()).toBe(128);
    // Newest import first, then the latest period; full ties in the overview's order. The
    // overview lists its period's statements; every one is asked for its range.
    const overview = await w.backend.invoke('overview', { start: '2025-05-01', end: worldToday });
    const accounts = (overview as { ok: { accounts: Array<{ id: string; name: string; bank_name: string }> } }).ok.accounts;
    type Statement = { from: string; to: string; imported: string };
    const listed = await w.backend.invoke('statements', { account: null, start: '2000-01-01', end: worldToday });
    const statements = new Map((listed as { ok: Array<{ account: string; statements: Statement[] }> }).ok.map((a) => [a.account, a.statements]));
    const cmp = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
    const dotted = (d: string) => d.split('-').reverse().join('.');
    const expected = accounts
      .flatMap((a) => statements.get(a.id)!.map((st) => ({ ...st, account: `${a.bank_name} · ${a.name}` })))
      .sort((x, y) => cmp(y.imported, x.imported) || cmp(y.to, x.to))
      .map((st) => ['—', st.account, `${dotted(st.from)} — ${dotted(st.to)}`, 'сверено']);
    const shown = await rows.evaluateAll((rs) => rs.map((r) => [...r.children].map((c) => c.textContent)));
    expect(shown.map(([file, account, period, , badge]) => [file, account, period, badge])).toEqual(expected);
    expect(shown[0]![3]).toMatch(/^\d\d\.\d\d\.\d{4} \d\d:\d\d$/);
    await recent.getByRole('button', { name: 'Свернуть' }).click();
    expect(await rows.count()).toBe(5);

    const disclosure = w.page.getByRole('button', { name: 'Какой документ заказать в вашем банке' });
    expect(await disclosure.getAttribute('aria-expanded')).toBe('false');
    expect(await w.page.locator('.documents-table').count()).toBe(0);
    await disclosure.click();
    expect(await w.page.locator('.documents-bank').allTextContents()).toEqual([
      'Т-Банк', 'Альфа-Банк', 'ДОМ.РФ', 'Яндекс Банк', 'Озон Банк', 'РСХБ', 'Цифра банк', 'Сбербанк', 'Freedom Bank KZ',
    ]);
    expect(await w.page.locator('.documents-name').first().textContent()).toBe('«Справка о движении средств» по счёту');

    // A row's account opens its screen.
    await recent.getByRole('button', { name: 'Альфа-Банк · Счёт alfa 2' }).first().click();
    expect(await w.page.locator('.page-title').textContent()).toBe('Счёт alfa 2');
  });

  it('draws the months of every account with their hints, the closed account last', async () => {
    const w = await openStatements(world.dir);
    const columns = await w.page.locator('.coverage-col').allTextContents();
    expect(columns).toHaveLength(17);
    expect([columns[0], columns[11], columns[12], columns[16]]).toEqual(['янв 24', 'дек', 'янв 25', 'май']);
    const titles = await w.page.locator('.coverage-label').evaluateAll((ls) => ls.map((l) => l.getAttribute('title')));
    expect(titles.at(-1)).toBe('Озон Банк · Счёт ozon 5 · в архиве');
    expect(titles).toHaveLength(8);

    expect(await cellHint(w.page, 'Альфа-Банк · Валютный CNY 8', 16)).toBe(
      'Валютный CNY 8 · апрель 2025: 1 из 30 дней с выпиской, пропуск 11 дней, без выписки 18 дней');
    expect(await cellHint(w.page, 'Озон Банк · Счёт ozon 5 · в архиве', 17)).toBe('Счёт ozon 5 · май 2025: счёт закрыт');
    expect(await w.page.locator('.coverage-legend-item').allTextContents()).toEqual([
      'месяц покрыт', 'частично', 'пропуск внутри данных', 'выписки ещё нет', 'счёт закрыт',
    ]);
  });

  it('keeps its import lines when the sidebar leads to it again', async () => {
    const w = await openStatements(await world.copy());
    await w.page.locator('.pdf-import input[type="file"]').setInputFiles([(await batch())[2]!]);
    await expect.poll(() => lines(w.page)).toEqual([batchLines[2]]);
    await w.page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).click();
    await settled(w.backend);
    expect(await lines(w.page)).toEqual([batchLines[2]]);
    await w.page.locator('.sidebar').getByRole('button', { name: 'Обзор' }).click();
    await w.page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).click();
    await w.page.locator('.coverage-grid').waitFor();
    expect(await w.page.locator('.reply-row').count()).toBe(0);
  });
});

describe('the large world', () => {
  const large = sharedWorld('large');

  it('draws the unfolded recent statements in steps', async () => {
    const w = await openStatements(large.dir);
    const recent = w.page.locator('.recent-card');
    const button = recent.getByRole('button', { name: /^Показать все · / });
    expect(await button.textContent()).toBe('Показать все · 480 выписок');
    const drawn = await button.evaluate(async (b) => {
      const rows = () => document.querySelectorAll('.recent-card .recent-row:not(.recent-head)').length;
      const started = performance.now();
      (b as HTMLButtonElement).click();
      // The render after the click, before the next frame.
      await new Promise((r) => setTimeout(r, 0));
      const first = rows();
      let frames = 0;
      while (rows() < 480) {
        await new Promise((r) => requestAnimationFrame(r));
        frames++;
      }
      return { first, frames, ms: performance.now() - started };
    });
    expect(drawn.first).toBe(100);
    expect(drawn.frames).toBeGreaterThanOrEqual(4);
    console.log(`480 recent statements drawn in ${drawn.ms.toFixed(0)} ms over ${drawn.frames} frames`);
  });
});
