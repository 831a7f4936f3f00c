import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FilePreview, FileProfile, StatementPreview } from '../src/client/records';
import type { ImportReply, StatementRow } from '../src/client/records';
import { PdfImport } from '../src/statements';
import { FileMapping, problemsByRow } from '../src/statements/FileMapping';
import {
  draftProfile, emptyColumns, guessColumns, guessDateFormat, guessDecimalMark, guessStatuses, mappingGaps, roleOf, totalsFailed,
  typedMoney, walkedRole, withHeaderRow, withRole,
} from '../src/statements/mapping';
import { StatementMark } from '../src/statements/UncheckedMark';
import { MappingsTab, mappingSummary } from '../src/directory/MappingsTab';
import { freeName, layoutFromFile, MAX_LAYOUT_BYTES } from '../src/directory/layoutFile';
import { byText, click, fire, flush, mount, type, unmountAll } from './dom';
import type { Deferred } from './fakeBridge';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge, deferred: later } = await import('./fakeBridge');
  const pending: Array<{ cmd: string; args: Record<string, unknown>; answer: Deferred<unknown> }> = [];
  const b = fakeBridge((cmd, args) => {
    const answer = later<unknown>();
    pending.push({ cmd, args, answer });
    return answer.promise;
  });
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { pending });
});

async function answer(cmd: string, value: unknown, fail = false) {
  await flush();
  const open = bridge.pending.shift();
  expect(open?.cmd).toBe(cmd);
  if (fail) open!.answer.reject(value);
  else open!.answer.resolve(value);
  await flush();
  return open!.args;
}

// A VTB-like file: a block of totals above the header, then the rows.
const vtbRows = [
  ['Выписка по счёту', '', '', '', ''],
  ['Баланс на конец периода', '82 604,01', '', '', ''],
  ['Поступления', '10 000,00', '', '', ''],
  ['Списания', '1 500,50', '', '', ''],
  ['Дата операции', 'Дата обработки', 'Сумма операции', 'Описание', 'Статус'],
  ['01.05.2025 10:15', '02.05.2025', '-1 500,50', 'Кофейня', 'Исполнено'],
  ['03.05.2025 09:00', '03.05.2025', '10 000,00', 'Зарплата', 'Исполнено'],
  ['04.05.2025 18:30', '', '-300,00', 'Такси', 'В обработке'],
];

const statement = (over: Partial<StatementPreview> = {}): StatementPreview => ({
  account_number: '40817810000000001234', currency: 'RUB', period_from: '2025-05-01', period_to: '2025-05-03',
  opening: '74104.51', closing: '82604.01', level: 'printed', operations: 2, skipped: 0, pending: 1,
  first: [
    { date: '2025-05-01', amount: '-1500.50', description: 'Кофейня' },
    { date: '2025-05-03', amount: '10000.00', description: 'Зарплата' },
  ],
  ...over,
});

const preview = (over: Partial<FilePreview> = {}): FilePreview => ({
  format: 'csv', encoding: 'windows-1251', delimiter: ';', rows: vtbRows, sheets: [], sheet: '', header: vtbRows[4]!, profiles: [],
  statement: null, problems: [], file: '', ...over,
});

const reply = (file: string, over: Partial<ImportReply> = {}): ImportReply => ({
  file, ok: true, message: '', account: 'ВТБ', added: 2, replaced: 0, level: 'printed', skipped: 0, pending: 0,
  folder: null, known: false, snapshot: null, inbox: null, unknown: null, ...over,
});

const csv = (name: string) => new File(['a;b'], name, { type: 'text/csv' });

beforeEach(() => {
  bridge.calls.length = 0;
  bridge.pending.length = 0;
});
afterEach(() => {
  unmountAll();
  vi.useRealTimers();
});

describe('the mapping model', () => {
  it('guesses roles from the header words, narrower words first, one column a role', () => {
    const c = guessColumns(['Дата операции', 'Дата обработки', 'Сумма операции в валюте операции', 'Сумма', 'Описание', 'Назначение', 'Статус', 'Валюта']);
    expect(c.date).toBe(0);
    expect(c.book_date).toBe(1);
    expect(c.op_amount).toBe(2);
    expect(c.amount).toBe(3);
    expect(c.description).toEqual([4, 5]);
    expect(c.status).toBe(6);
    expect(c.currency).toBe(7);
    // A split pair wins over a signed amount only when both halves stand.
    const split = guessColumns(['Дата', 'Приход', 'Расход', 'Сумма']);
    expect([split.credit, split.debit, split.amount]).toEqual([1, 2, null]);
    const half = guessColumns(['Дата', 'Расход', 'Сумма']);
    expect([half.debit, half.amount]).toEqual([null, 2]);
  });

  it('takes the sum in the account\'s currency for the amount, the operation\'s for the operation\'s amount', () => {
    const vtb = guessColumns(['Дата операции', 'Сумма операции', 'Валюта операции', 'Сумма в валюте счета', 'Валюта счета', 'Описание']);
    expect([vtb.amount, vtb.op_amount, vtb.op_currency, vtb.currency]).toEqual([3, 1, 2, 4]);
    // Before the operation's sum, and spelled with «ё», the same.
    const first = guessColumns(['Дата', 'Сумма в валюте счёта', 'Сумма операции']);
    expect([first.amount, first.op_amount]).toEqual([1, 2]);
  });

  it('never takes a column of one text for the direction', () => {
    const alfa = [
      ['Тип счёта', 'Номер счета', 'Валюта', 'Дата операции', 'Описание операции', 'Приход', 'Расход'],
      ['Текущий счёт', '40817810000000001234', 'RUR', '01.05.2025', 'Кофейня', '0', '350,00'],
      ['Текущий счёт', '40817810000000001234', 'RUR', '03.05.2025', 'Зарплата', '10000,00', '0'],
    ];
    const split = draftProfile(preview({ rows: alfa, header: alfa[0]! }));
    expect([split.columns.direction, split.columns.credit, split.columns.debit, split.columns.account]).toEqual([null, 5, 6, 1]);
    // A column whose texts differ row by row stays the direction.
    const both = [alfa[0]!, alfa[1]!, ['Кредитный счёт', ...alfa[2]!.slice(1)]];
    expect(draftProfile(preview({ rows: both, header: both[0]! })).columns.direction).toBe(0);
  });

  it.each([
    [['OK', 'FAILED'], ['FAILED'], []],
    [['Исполнено', 'В обработке', 'Отклонена', 'Отменён'], ['Отклонена', 'Отменён'], ['В обработке']],
    [['Успешно', 'Отказ', 'Холд'], ['Отказ'], ['Холд']],
    [['declined', 'cancelled', 'canceled', 'pending', 'HOLD', 'Completed'], ['declined', 'cancelled', 'canceled'], ['pending', 'HOLD']],
    [['Исполнено', 'Проведена'], [], []],
  ])('ticks the statuses %j as skipped %j and held %j', (values, skip, pending) => {
    expect(guessStatuses(values)).toEqual({ skip, pending });
  });

  it('opens with the declined and pending statuses of the rows ticked, and ticks them again at a new header', () => {
    const tbank = [
      ['Дата операции', 'Сумма операции', 'Описание', 'Статус'],
      ['01.05.2025', '-350,00', 'Кофейня', 'OK'],
      ['02.05.2025', '-990,00', 'Магазин', 'FAILED'],
      ['03.05.2025', '-120,00', 'Такси', 'OK'],
    ];
    const p = draftProfile(preview({ rows: tbank, header: tbank[0]! }));
    expect([p.skip, p.pending]).toEqual([['FAILED'], []]);
    const vtb = draftProfile(preview());
    expect([vtb.skip, vtb.pending]).toEqual([[], ['В обработке']]);
    expect(withHeaderRow({ ...vtb, pending: [] }, vtbRows, 4).pending).toEqual(['В обработке']);
  });

  it('gives each role but the description one column, and joins descriptions in column order', () => {
    let c = withRole(emptyColumns(), 2, 'amount');
    c = withRole(c, 4, 'amount');
    expect(c.amount).toBe(4);
    expect(roleOf(c, 2)).toBe('none');
    c = withRole(withRole(withRole(c, 5, 'description'), 1, 'description'), 4, 'description');
    expect(c.description).toEqual([1, 4, 5]);
    expect(c.amount).toBeNull();
    expect(roleOf(withRole(c, 4, 'none'), 4)).toBe('none');
  });

  it('gives a role back to its column when the select that took it is walked on', () => {
    // Amount in column 2, status in column 4; column 3's select walked by the arrows from
    // «Не нужен» up to «Описание», passing both.
    let state = { columns: withRole(withRole(emptyColumns(), 2, 'amount'), 4, 'status'), taken: null as ReturnType<typeof walkedRole>['taken'] };
    for (const role of ['account', 'status', 'id', 'balance', 'card', 'mcc', 'counterparty', 'description'] as const) {
      state = walkedRole(state.columns, state.taken, 3, role);
    }
    expect([roleOf(state.columns, 2), roleOf(state.columns, 3), roleOf(state.columns, 4)]).toEqual(['amount', 'description', 'status']);
    // Stopped on a role another column had, it keeps it; another select's walk starts anew.
    state = walkedRole(state.columns, state.taken, 3, 'amount');
    state = walkedRole(state.columns, state.taken, 0, 'date');
    expect([roleOf(state.columns, 2), roleOf(state.columns, 3), roleOf(state.columns, 0)]).toEqual(['none', 'amount', 'date']);
    // A column that took another role meanwhile is not overwritten.
    let other = walkedRole(withRole(emptyColumns(), 2, 'amount'), null, 3, 'amount');
    other = { ...other, columns: withRole(other.columns, 2, 'mcc') };
    expect(roleOf(walkedRole(other.columns, other.taken, 3, 'none').columns, 2)).toBe('mcc');
  });

  it.each([
    [['01.05.2025 10:15', '02.05.2025'], 'ДД.ММ.ГГГГ'],
    [['01.05.25'], 'ДД.ММ.ГГ'],
    [['2025-05-01T10:00'], 'ГГГГ-ММ-ДД'],
    [['05/01/2025', '05/13/2025'], 'ММ/ДД/ГГГГ'],
    [['13/05/2025'], 'ДД/ММ/ГГГГ'],
    [[''], 'ДД.ММ.ГГГГ'],
  ])('reads the date format of %j as %s', (cells, format) => {
    expect(guessDateFormat(cells)).toBe(format);
  });

  it('reads the decimal mark from amounts as banks print them', () => {
    expect(guessDecimalMark(['82 604,01', '-1 500,50'])).toBe(',');
    expect(guessDecimalMark(['1,234.50', '-12.5'])).toBe('.');
    expect(guessDecimalMark(['1500'])).toBe(',');
  });

  it.each([
    ['82 604,01', '82604.01'], ['-1500', '-1500.00'], ['−0,5', '-0.50'], ["1'000.1", '1000.10'],
    ['1.234.5', null], ['12,345', null], ['', null], ['abc', null],
  ])('takes the typed amount %j as %j', (text, money) => {
    expect(typedMoney(text)).toBe(money);
  });

  it('drafts the mapping at the header the program found, and moves it with the header row', () => {
    const p = draftProfile(preview());
    expect(p.header_row).toBe(4);
    expect(p.header).toEqual(vtbRows[4]);
    expect([p.columns.date, p.columns.book_date, p.columns.amount, p.columns.status]).toEqual([0, 1, 2, 4]);
    expect(p.columns.description).toEqual([3]);
    expect([p.encoding, p.delimiter, p.date_format, p.decimal_mark]).toEqual(['windows-1251', ';', 'ДД.ММ.ГГГГ', ',']);
    // The block above the header is read for its totals.
    expect(p.totals).toEqual({ opening: null, closing: [1, 1], income: [2, 1], spending: [3, 1], period_from: null, period_to: null });
    const picked = { ...p, skip: ['x'] };
    const moved = withHeaderRow(picked, vtbRows, 0);
    expect(moved.totals.closing).toBeNull();
    expect(moved.skip).toEqual([]);
    expect(moved.header).toEqual(vtbRows[0]);
    // A workbook's mapping names its first sheet and has no encoding or delimiter.
    const sheet = draftProfile(preview({ format: 'xlsx', encoding: '', delimiter: '', sheets: ['Выписка', 'Пояснения'] }));
    expect([sheet.format, sheet.sheet, sheet.encoding, sheet.delimiter]).toEqual(['xlsx', 'Выписка', null, null]);
    // A book the program opened on a later sheet, that sheet.
    const later = draftProfile(preview({ format: 'xlsx', encoding: '', delimiter: '', sheets: ['Сводка', 'Операции'], sheet: 'Операции' }));
    expect(later.sheet).toBe('Операции');
  });

  it('names what is missing before the mapping can be read', () => {
    const p = { ...draftProfile(preview()), name: 'ВТБ', bank: 'ВТБ' };
    expect(mappingGaps(p)).toEqual([]);
    expect(mappingGaps({ ...p, columns: withRole(p.columns, 0, 'none') })).toEqual(['Выберите столбец с датой операции']);
    expect(mappingGaps({ ...p, columns: withRole(p.columns, 2, 'debit') })).toEqual(['Нужны оба столбца: и списание, и поступление']);
    expect(mappingGaps({ ...p, columns: withRole(p.columns, 1, 'debit') })).toEqual([
      'Сумма задаётся либо одним столбцом, либо столбцами списания и поступления']);
    expect(mappingGaps({ ...p, name: ' ', bank: '' })).toEqual(['Напишите, как называется банк', 'Дайте разметке название']);
  });

  it('puts a problem beside each row it names, as the rows are numbered on screen', () => {
    const rows = problemsByRow(['в строке 6 не дата: «32.05.2025»', 'строка 2 и строка 40 длиннее заголовка', 'нет столбца суммы'], 8);
    expect([...rows.entries()]).toEqual([
      [5, ['в строке 6 не дата: «32.05.2025»']],
      [1, ['строка 2 и строка 40 длиннее заголовка']],
    ]);
  });

  it('offers to store unchecked only a failed check of picked totals, never over a balance column', () => {
    const picked = draftProfile(preview());
    const p = { ...picked, totals: withHeaderRow(picked, vtbRows, 0).totals };
    const fails = ['итоги не сходятся: 82 604,01 в файле, 82 603,01 по операциям'];
    expect(totalsFailed(picked, fails)).toBe(true);
    expect(totalsFailed(p, fails)).toBe(false);
    expect(totalsFailed({ ...picked, columns: withRole(picked.columns, 3, 'balance') }, fails)).toBe(false);
    expect(totalsFailed(picked, ['в строке 7 не дата'])).toBe(false);
  });
});

function mountMapping(onImported = vi.fn(), first = preview()) {
  const file = csv('vtb.csv');
  return mount(
    <FileMapping file={file} preview={first} initial={draftProfile(first)} onImported={onImported} onClose={vi.fn()} />,
  ).then((root) => ({ root, file, onImported }));
}

const dialogOf = (root: Element) => root.querySelector('dialog')!;
const button = (root: Element, text: string) => byText(dialogOf(root), 'button', text) as HTMLButtonElement;
const input = (root: Element, label: string) =>
  [...dialogOf(root).querySelectorAll('label.field')].find((l) => l.querySelector('.field-label')!.textContent === label)!
    .querySelector('input')!;

// The live preview waits for the typing to settle.
async function settle() {
  await vi.advanceTimersByTimeAsync(300);
  await flush();
}

describe('FileMapping', () => {
  it('shows each column with a named role select and reads the file again by the mapping', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { root } = await mountMapping();
    const dialog = dialogOf(root);
    expect(dialog.querySelector('.dialog-title')!.textContent).toBe('Разметка файла');
    const selects = [...dialog.querySelectorAll<HTMLSelectElement>('select.mapping-role')];
    expect(selects.map((s) => s.getAttribute('aria-label'))).toEqual([
      'Роль: Столбец 1 · Дата операции', 'Роль: Столбец 2 · Дата обработки', 'Роль: Столбец 3 · Сумма операции',
      'Роль: Столбец 4 · Описание', 'Роль: Столбец 5 · Статус']);
    expect(selects.map((s) => s.value)).toEqual(['date', 'book_date', 'amount', 'description', 'status']);
    const radios = [...dialog.querySelectorAll<HTMLInputElement>('input[name="mapping-header-row"]')];
    expect(radios.map((r) => r.checked)).toEqual([false, false, false, false, true, false, false, false]);
    // The status column offers its own texts.
    expect([...dialog.querySelectorAll('.mapping-value span')].map((s) => s.textContent)).toEqual([
      'Исполнено', 'В обработке', 'Исполнено', 'В обработке']);

    await settle();
    const args = await answer('file_preview', preview({ statement: statement() }));
    expect((args.profile as FileProfile).columns.amount).toBe(2);
    expect(dialog.querySelector('.mapping-level')!.textContent).toBe('Сверено с итогами файла');
    expect(dialog.querySelector('.mapping-summary')!.textContent).toBe('2 операции · период 01.05.2025 — 03.05.2025 · в обработке 1 (не проводятся)');
    expect([...dialog.querySelectorAll('.mapping-first tbody tr')].map((r) => r.textContent)).toEqual([
      '01.05.2025−1\u00a0500,50\u00a0₽Кофейня', '03.05.2025+10\u00a0000,00\u00a0₽Зарплата']);

    // A role changed by its select is read again, once, after the typing settles.
    selects[3]!.value = 'counterparty';
    await fire(selects[3], new Event('change', { bubbles: true }));
    selects[3]!.value = 'description';
    await fire(selects[3], new Event('change', { bubbles: true }));
    expect(bridge.pending).toHaveLength(0);
    await settle();
    expect(bridge.pending).toHaveLength(1);
    expect((bridge.pending[0]!.args.profile as FileProfile).columns.description).toEqual([3]);
  });

  it('says no figure of the file in a title, an accessible name or a list\'s option while private', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    document.documentElement.setAttribute('data-private', '');
    try {
      const rows = [...vtbRows.slice(0, 6), ['32.05.2025', '-1 500,50', 'Перевод 4081', 'Исполнено', '1 500,50']];
      const first = preview({ rows, sheets: [] });
      const { root } = await mountMapping(vi.fn(), first);
      await settle();
      await answer('file_preview', preview({
        rows, statement: statement(), problems: ['в строке 7 дата «32.05.2025» не читается', 'столбец «Статус»: 1 500,50 не статус'],
      }));
      const dialog = dialogOf(root);
      const said = [
        ...[...dialog.querySelectorAll('[title]')].map((e) => e.getAttribute('title')!),
        ...[...dialog.querySelectorAll('[aria-label]')].map((e) => e.getAttribute('aria-label')!),
        ...[...dialog.querySelectorAll('option')].map((o) => o.textContent!),
        dialog.getAttribute('aria-description') ?? '',
      ];
      // Each of the file's figures, as any of them may stand.
      for (const figure of ['1 500,50', '1500', '32.05.2025', '4081', '82 604,01', '10 000,00']) {
        expect(said.filter((t) => t.includes(figure)), figure).toEqual([]);
      }
      // The row the program named is still marked (its title and its mark), its words kept.
      expect(said.filter((t) => t.includes('строке'))).toEqual(Array(2).fill('в строке • дата «••••••••••» не читается'));
    } finally {
      document.documentElement.removeAttribute('data-private');
    }
  });

  it('keeps the button off while a problem stands, then saves the mapping and loads the file by it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { root, onImported } = await mountMapping();
    await settle();
    await answer('file_preview', preview({
      statement: statement(), problems: ['итоги не сходятся: на конец 82 604,01 в файле, 82 603,01 по операциям'] }));
    const save = button(root, 'Сохранить разметку и загрузить');
    expect(save.disabled).toBe(true);
    expect(dialogOf(root).querySelector('.mapping-problems')!.textContent).toContain('82 603,01');

    await type(input(root, 'Как называется банк'), 'ВТБ');
    await type(input(root, 'Название разметки'), 'ВТБ, карта');
    // The names change nothing the program reads; the sign does.
    await settle();
    expect(bridge.pending).toHaveLength(0);
    expect(save.disabled).toBe(true);
    const sign = [...dialogOf(root).querySelectorAll('select')].find((s) => s.value === 'as_is')!;
    sign.value = 'inverted';
    await fire(sign, new Event('change', { bubbles: true }));
    await settle();
    expect((await answer('file_preview', preview({ statement: statement() }))).profile).toMatchObject({ amount_sign: 'inverted' });
    expect(save.disabled).toBe(false);
    await click(save);
    const saved = await answer('file_profile_save', { ...draftProfile(preview()), name: 'ВТБ, карта', bank: 'ВТБ', signature: 's' });
    expect((saved.profile as FileProfile).name).toBe('ВТБ, карта');
    expect((saved.profile as FileProfile).header).toEqual(vtbRows[4]);
    expect('signature' in (saved.profile as FileProfile)).toBe(false);
    const sent = await answer('import_pdf', reply('vtb.csv'));
    expect(sent.profile).toBe('ВТБ, карта');
    expect('balances' in sent).toBe(false);
    expect(onImported).toHaveBeenCalledWith(reply('vtb.csv'), { profile: 'ВТБ, карта', balances: null, accept_unchecked: false });
  });

  it('asks for the balances when the file has none, sends them typed, and keeps a refusal inside', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { root, onImported } = await mountMapping();
    await type(input(root, 'Как называется банк'), 'Т-Банк');
    await type(input(root, 'Название разметки'), 'Т-Банк CSV');
    await settle();
    await answer('file_preview', preview({ statement: statement({ level: 'none', opening: null, closing: null }) }));
    const dialog = dialogOf(root);
    expect(dialog.querySelector('.mapping-level')!.textContent).toContain('Остатки не указаны — введите остатки на начало и конец периода');
    expect(dialog.querySelector('.mapping-level-note')!.textContent).toBe('Нечем сверить — выписка будет помечена „не сверено“');
    const save = button(root, 'Сохранить разметку и загрузить');
    expect(save.disabled).toBe(false);
    // One balance alone, or one that is no amount, stops the load.
    await type(input(root, 'Остаток на начало периода'), '1 000,5');
    expect(save.disabled).toBe(true);
    await type(input(root, 'Остаток на конец периода'), '1.2.3');
    expect(save.disabled).toBe(true);
    await type(input(root, 'Остаток на конец периода'), '9 500,00');
    expect(save.disabled).toBe(false);
    await click(save);
    await answer('file_profile_save', { ...draftProfile(preview()), name: 'Т-Банк CSV', bank: 'Т-Банк' });
    const sent = await answer('import_pdf', reply('vtb.csv', { ok: false, message: 'vtb.csv: остатки не сходится' }));
    expect(sent.balances).toEqual({ opening: '1000.50', closing: '9500.00' });
    expect(dialog.querySelector('.mapping-error')!.textContent).toBe('vtb.csv: остатки не сходится');
    expect(onImported).not.toHaveBeenCalled();
    // A retry with other balances does not save the unchanged mapping again.
    await type(input(root, 'Остаток на конец периода'), '9 400,00');
    await click(save);
    const again = await answer('import_pdf', reply('vtb.csv'));
    expect(again.balances).toEqual({ opening: '1000.50', closing: '9400.00' });
    expect(onImported).toHaveBeenCalledTimes(1);
  });

  it('stores a file whose picked totals fail only after a confirmation', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const first = preview();
    const file = csv('vtb.csv');
    const onImported = vi.fn();
    const initial = { ...draftProfile(first), name: 'ВТБ', bank: 'ВТБ', totals: { ...draftProfile(first).totals, closing: [1, 1] as [number, number] } };
    const root = await mount(<FileMapping file={file} preview={first} initial={initial} onImported={onImported} onClose={vi.fn()} />);
    await settle();
    await answer('file_preview', preview({ statement: statement({ level: 'none' }), problems: ['vtb.csv: итоги не сходится: 82 604,01 и 82 603,01'] }));
    expect(button(root, 'Сохранить разметку и загрузить').disabled).toBe(true);
    await click(button(root, 'Загрузить без сверки'));
    const confirm = dialogOf(root).querySelector('.mapping-confirm')!;
    expect(confirm.textContent).toContain('сохранится с пометкой «не сверено»');
    await click(byText(confirm, 'button', 'Загрузить без сверки'));
    await answer('file_profile_save', initial);
    const sent = await answer('import_pdf', reply('vtb.csv', { ok: true }));
    expect(sent.accept_unchecked).toBe(true);
    expect(onImported).toHaveBeenCalledTimes(1);
  });

  it('sends the file once and its key afterwards, and the bytes again once when the key was let go', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { root, onImported } = await mountMapping(vi.fn(), preview({ file: 'k1' }));
    const select = () => dialogOf(root).querySelectorAll<HTMLSelectElement>('select.mapping-role')[3]!;
    const walk = async (role: string) => {
      select().value = role;
      await fire(select(), new Event('change', { bubbles: true }));
      await settle();
    };
    await settle();
    expect(Object.keys(await answer('file_preview', preview({ statement: statement(), file: 'k1' })))).toEqual(['file', 'profile']);
    // The program let the file go: the bytes still held go once more, then the new key.
    await walk('counterparty');
    expect((await answer('file_preview', 'файл нужно выбрать снова', true)).file).toBe('k1');
    const resent = await answer('file_preview', preview({ statement: statement(), file: 'k2' }));
    expect(Object.keys(resent)).toEqual(['name', 'data', 'profile']);
    expect(resent.data).toEqual([...new TextEncoder().encode('a;b')]);
    await walk('description');
    expect(await answer('file_preview', preview({ statement: statement(), file: 'k2' }))).toMatchObject({ file: 'k2' });

    // The import names the file by its key, and by its bytes when the key is gone.
    await type(input(root, 'Как называется банк'), 'ВТБ');
    await type(input(root, 'Название разметки'), 'ВТБ, карта');
    await click(button(root, 'Сохранить разметку и загрузить'));
    await answer('file_profile_save', { ...draftProfile(preview()), name: 'ВТБ, карта', bank: 'ВТБ' });
    const byKey = await answer('import_pdf', reply('vtb.csv', { ok: false, message: 'файл нужно выбрать снова', account: null }));
    expect(byKey).toMatchObject({ name: 'vtb.csv', file: 'k2', profile: 'ВТБ, карта' });
    expect('data' in byKey).toBe(false);
    const byBytes = await answer('import_pdf', reply('vtb.csv'));
    expect(byBytes).toMatchObject({ name: 'vtb.csv', profile: 'ВТБ, карта' });
    expect(Array.isArray(byBytes.data)).toBe(true);
    expect('file' in byBytes).toBe(false);
    expect(onImported).toHaveBeenCalledTimes(1);
    expect(bridge.calls.filter((c) => c.cmd !== 'file_profile_save' && 'data' in c.args)).toHaveLength(2);
  });

  it('asks for the file again only when its bytes can no longer be read', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const gone = csv('vtb.csv');
    gone.arrayBuffer = () => Promise.reject(new DOMException('файл удалён', 'NotReadableError'));
    const first = preview({ file: 'k1' });
    const root = await mount(<FileMapping file={gone} preview={first} initial={draftProfile(first)} onClose={vi.fn()} />);
    await settle();
    await answer('file_preview', 'файл нужно выбрать снова', true);
    await flush();
    expect(bridge.pending).toHaveLength(0);
    expect(dialogOf(root).querySelector('.mapping-error')!.textContent).toBe('файл нужно выбрать снова');
  });

  it('saves a used mapping edited alone only as a new one', async () => {
    const saved = { ...draftProfile(preview()), name: 'ВТБ', bank: 'ВТБ' };
    const onSaved = vi.fn();
    const root = await mount(<FileMapping file={null} preview={null} initial={saved} onSaved={onSaved} onClose={vi.fn()} />);
    expect(dialogOf(root).querySelectorAll('input[name="mapping-header-row"]')).toHaveLength(0);
    expect([...dialogOf(root).querySelectorAll('select.mapping-role')].map((s) => (s as HTMLSelectElement).value)).toEqual(
      ['date', 'book_date', 'amount', 'description', 'status']);
    await click(button(root, 'Сохранить разметку'));
    await answer('file_profile_save', 'разметка уже использована: сохраните как новую', true);
    expect(dialogOf(root).querySelector('.mapping-error')!.textContent).toBe('разметка уже использована: сохраните как новую');
    const asNew = button(root, 'Сохранить как новую');
    expect(asNew.disabled).toBe(true);
    await type(input(root, 'Название разметки'), 'ВТБ 2');
    expect(asNew.disabled).toBe(false);
    await click(asNew);
    const sent = await answer('file_profile_save', { ...saved, name: 'ВТБ 2' });
    expect((sent.profile as FileProfile).name).toBe('ВТБ 2');
    expect(onSaved).toHaveBeenCalledTimes(1);
  });
});

const drop = (root: Element, files: File[]) => {
  const event = new Event('drop', { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { files, types: ['Files'] } });
  return fire(root.querySelector('.dropzone'), event);
};
const lineTexts = (root: Element) => [...root.querySelectorAll('.reply-text')].map((r) => r.textContent);

describe('PdfImport with table files', () => {
  it('loads a file one saved mapping fits with no screen, naming the mapping\'s bank', async () => {
    const root = await mount(<PdfImport accounts={[]} onImported={vi.fn()} />);
    expect(root.querySelector('input[type="file"]')!.getAttribute('accept')).toBe('application/pdf,.pdf,.csv,.txt,.xlsx,.ofx,.qfx');
    await drop(root, [csv('vtb-2.csv')]);
    await answer('file_preview', preview({ profiles: ['ВТБ, карта'], statement: statement(), file: 'k7' }));
    // The bytes went with the preview; the import names the file by its key.
    const sent = await answer('import_pdf', { ...reply('vtb-2.csv'), level: 'printed', skipped: 0, pending: 1 });
    expect(sent).toEqual({ name: 'vtb-2.csv', file: 'k7', profile: 'ВТБ, карта' });
    await answer('file_profiles', [{ ...draftProfile(preview()), name: 'ВТБ, карта', bank: 'ВТБ' }]);
    expect(lineTexts(root)).toEqual(['ВТБ (разметка сохранена): +2 операции, в обработке 1']);
    expect(root.querySelector('dialog')).toBeNull();
  });

  it('asks which of several mappings, and holds the queue at the mapping screen until it is left', async () => {
    const root = await mount(<PdfImport accounts={[]} onImported={vi.fn()} />);
    await drop(root, [csv('two.csv'), csv('new.csv'), new File(['x'], '1c.txt')]);
    await answer('file_preview', preview({ profiles: ['ВТБ …1111', 'ВТБ …2222'] }));
    await answer('file_profiles', [
      { ...draftProfile(preview()), name: 'ВТБ …1111', bank: 'ВТБ', account_number: '40817810000000001111' },
      { ...draftProfile(preview()), name: 'ВТБ …2222', bank: 'ВТБ', account_number: '40817810000000002222' }]);
    const choice = root.querySelector('dialog')!;
    expect(choice.querySelector('.dialog-title')!.textContent).toBe('Какая разметка?');
    const radios = [...choice.querySelectorAll<HTMLInputElement>('input[type="radio"]')];
    await fire(radios[1], new Event('change', { bubbles: true }));
    await click(byText(choice, 'button', 'Загрузить'));
    expect((await answer('import_pdf', reply('two.csv'))).profile).toBe('ВТБ …2222');

    await answer('file_preview', preview());
    expect(root.querySelector('dialog .dialog-title')!.textContent).toBe('Разметка файла');
    expect(bridge.pending).toHaveLength(0);
    await click(byText(root.querySelector('dialog')!, 'button', 'Отмена'));
    // 1C maps itself.
    await answer('file_preview', { ...preview({ format: '1c', rows: [], header: null }) });
    expect(Object.keys(await answer('import_pdf', reply('1c.txt', { added: 5 })))).toEqual(['name', 'data']);
    expect(lineTexts(root)).toEqual(['ВТБ (разметка сохранена): +2 операции', 'разметка не сохранена — файл не загружен', '+5 операций']);
  });

  it('sends a file of another kind as it is, and maps it when the program says it is a table', async () => {
    const root = await mount(<PdfImport accounts={[]} onImported={vi.fn()} />);
    await drop(root, [new File(['x'], 'scan.jpg'), new File(['a;b'], 'export.dat')]);
    await answer('import_pdf', reply('scan.jpg', { ok: false, message: 'нужен PDF-файл' }));
    await answer('import_pdf', reply('export.dat', { ok: false, message: 'для файла нет разметки столбцов: export.dat' }));
    await answer('file_preview', preview());
    expect(root.querySelector('dialog .dialog-title')!.textContent).toBe('Разметка файла');
  });

  it('falls back to the import\'s own answer when the file cannot be previewed', async () => {
    const root = await mount(<PdfImport accounts={[]} onImported={vi.fn()} />);
    await drop(root, [csv('broken.csv')]);
    await answer('file_preview', 'broken.csv: строка 3 длиннее 1 МиБ', true);
    await answer('import_pdf', reply('broken.csv', { ok: false, message: 'broken.csv: строка 3 длиннее 1 МиБ' }));
    expect(lineTexts(root)).toEqual(['broken.csv: строка 3 длиннее 1 МиБ']);
  });
});

const row = (over: Partial<StatementRow> & { id?: number; level?: string | null } = {}): StatementRow => ({
  from: '2025-05-01', to: '2025-05-31', created: null, file: 'x.csv', name: 'x.csv', imported: '2025-06-01T10:00:00',
  opening: null, closing: null, ...over,
} as StatementRow);

describe('«не сверено»', () => {
  it('marks only a statement nothing could check, and checks it by typed balances', async () => {
    const checked = vi.fn();
    const root = await mount(
      <div>
        <StatementMark statement={row({ id: 1, level: 'printed' })} onChecked={checked} />
        <StatementMark statement={row()} onChecked={checked} />
        <StatementMark statement={row({ id: 7, level: 'none' })} onChecked={checked} />
      </div>,
    );
    expect([...root.querySelectorAll('.badge')].map((b) => b.textContent)).toEqual(['сверено', 'сверено', 'не сверено']);
    const mark = root.querySelector<HTMLButtonElement>('button.unchecked-mark')!;
    expect(mark.getAttribute('aria-label')).toBe('не сверено: ввести остатки');
    await click(mark);
    // The dialog stands outside the table that holds the mark.
    expect(root.querySelector('dialog')).toBeNull();
    const dialog = document.body.querySelector('dialog')!;
    expect(dialog.querySelector('.dialog-title')!.textContent).toBe('Ввести остатки');
    const [opening, closing] = [...dialog.querySelectorAll('input')];
    await type(opening!, '100');
    await type(closing!, '250,40');
    await click(byText(dialog, 'button', 'Сверить'));
    const refusedArgs = await answer('statement_check', 'не сходится', true);
    expect(refusedArgs).toEqual({ id: 7, balances: { opening: '100.00', closing: '250.40' } });
    expect(dialog.querySelector('.dialog-error')!.textContent).toBe('не сходится');
    expect(checked).not.toHaveBeenCalled();
    await click(byText(dialog, 'button', 'Сверить'));
    await answer('statement_check', row({ id: 7, level: 'typed' }));
    expect(checked).toHaveBeenCalledTimes(1);
    expect(document.body.querySelector('dialog')).toBeNull();
  });
});

describe('Разметки файлов', () => {
  it('lists the saved mappings, deletes one after a confirmation, and edits one alone', async () => {
    const vtb = { ...draftProfile(preview()), name: 'ВТБ, карта', bank: 'ВТБ' };
    expect(mappingSummary(vtb)).toBe('CSV · Дата, Дата проводки, Сумма, Описание, Статус');
    const changed = vi.fn();
    const root = await mount(<MappingsTab profiles={[vtb]} onChanged={changed} />);
    expect(root.querySelector('.directory-mapping')!.getAttribute('aria-label')).toBe('ВТБ, карта, ВТБ');
    const remove = byText(root, 'button', 'Удалить')!;
    await click(remove);
    expect(bridge.pending).toHaveLength(0);
    await click(byText(root, 'button', 'Удалить?'));
    expect(await answer('file_profile_delete', null)).toEqual({ name: 'ВТБ, карта' });
    expect(changed).toHaveBeenCalledTimes(1);
    await click(byText(root, 'button', 'Изменить'));
    expect(root.querySelector('dialog .dialog-title')!.textContent).toBe('Разметка файла');
    expect(root.querySelector('dialog .dialog-description')!.textContent).toBe('ВТБ, карта');
  });
});

describe('a mapping as a file', () => {
  const vtb = (): FileProfile => ({ ...draftProfile(preview()), name: 'ВТБ, карта', bank: 'ВТБ' });
  const jsonFile = (text: string | Uint8Array<ArrayBuffer>, name = 'ВТБ, карта.json') => new File([text], name, { type: 'application/json' });

  it.each([
    ['past 1 MiB', jsonFile(new Uint8Array(MAX_LAYOUT_BYTES + 1)), 'ВТБ, карта.json: файл разметки больше 1 МиБ'],
    ['not UTF-8', jsonFile(new Uint8Array([0x7b, 0xcf, 0xf0, 0x7d])), 'ВТБ, карта.json: файл разметки не в кодировке UTF-8'],
    ['not JSON', jsonFile('name: ВТБ'), 'ВТБ, карта.json: это не файл разметки — в нём не JSON'],
    ['no name', jsonFile('[1, 2]'), 'ВТБ, карта.json: это не файл разметки — нет её названия'],
  ])('refuses a file %s before anything is sent', async (_, file, text) => {
    await expect(layoutFromFile(file)).rejects.toBe(text);
  });

  it('loads a file as any mapping is saved, its signature left to the program, and asks a taken name again', async () => {
    const sent = { ...vtb(), signature: 'подделка' };
    const file = jsonFile(`\uFEFF${JSON.stringify(sent)}`);
    const loaded = await layoutFromFile(file);
    expect(loaded).toEqual(vtb());
    expect(freeName('ВТБ, карта', ['ВТБ, карта', 'ВТБ, карта (2)'])).toBe('ВТБ, карта (3)');

    const changed = vi.fn();
    const root = await mount(<MappingsTab profiles={[vtb()]} onChanged={changed} />);
    const input = root.querySelector<HTMLInputElement>('.directory-mapping-tools input[type="file"]')!;
    Object.defineProperty(input, 'files', { value: [file], configurable: true });
    await fire(input, new Event('change', { bubbles: true }));
    await flush();
    // The name is taken: nothing is sent until the loaded mapping has one of its own.
    expect(bridge.pending).toHaveLength(0);
    const form = root.querySelector<HTMLFormElement>('form.mapping-rename')!;
    const name = form.querySelector('input')!;
    expect(name.value).toBe('ВТБ, карта (2)');
    await type(name, 'втб,  КАРТА');
    expect(form.querySelector('[role="alert"]')!.textContent).toBe('Это название тоже занято');
    await type(name, 'ВТБ, вторая карта');
    await fire(form, new Event('submit', { bubbles: true, cancelable: true }));
    const args = await answer('file_profile_save', { ...vtb(), name: 'ВТБ, вторая карта' });
    expect(args).toEqual({ profile: { ...vtb(), name: 'ВТБ, вторая карта' } });
    expect(changed).toHaveBeenCalledTimes(1);
    expect(root.querySelector('form.mapping-rename')).toBeNull();
  });

  it('writes a mapping to a file where the user chooses', async () => {
    const root = await mount(<MappingsTab profiles={[vtb()]} onChanged={vi.fn()} />);
    await click(root.querySelector('button[aria-label="Сохранить разметку ВТБ, карта в файл"]'));
    expect(await answer('file_profile_export', { path: '~/ВТБ, карта.json' })).toEqual({ name: 'ВТБ, карта' });
    expect(root.querySelector('[role="status"]')!.textContent).toBe('Разметка «ВТБ, карта» сохранена в файл ~/ВТБ, карта.json');
  });
});
