import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FilePreview, FileProfile, ImportReply, PreviewWord, StatementPreview } from '../src/client/records';
import { PdfImport } from '../src/statements';
import { PdfMapping, problemLines } from '../src/statements/PdfMapping';
import { emptyPdfProfile, pageLines } from '../src/statements/pdfLayout';
import { MappingsTab, mappingSummary, pdfEditText } from '../src/directory/MappingsTab';
import { byText, click, fire, flush, key, mount, type, unmountAll } from './dom';
import type { Deferred } from './fakeBridge';
import { words } from './pageWords';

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


const page: PreviewWord[] = [
  ...words(0, 40, 35, 'Выписка по счёту 40817810500000012345'),
  ...words(0, 60, 35, 'Входящий остаток: 50 000,00'),
  ...words(0, 100, 35, 'Дата'), ...words(0, 100, 100, 'Описание'), ...words(0, 100, 500, 'Сумма'),
  ...words(0, 120, 35, '01.03.2025'), ...words(0, 120, 100, 'Кофейня'), ...words(0, 120, 520, '-350,00'),
  ...words(0, 140, 35, '02.03.2025'), ...words(0, 140, 100, 'Аптека'), ...words(0, 140, 510, '-1 200,00'),
];

const preview = (over: Partial<FilePreview> = {}): FilePreview => ({
  format: 'pdf', encoding: '', delimiter: '', rows: [], sheets: [], sheet: '', header: null, profiles: [], statement: null,
  problems: ['для файла нет разметки столбцов'], pages: [{ page: 0, width: 595, height: 842 }], words: page, file: '', ...over,
});

const statement = (over: Partial<StatementPreview> = {}): StatementPreview => ({
  account_number: '40817810500000012345', currency: 'RUB', period_from: '2025-03-01', period_to: '2025-03-02',
  opening: null, closing: null, level: 'none', operations: 2, skipped: 0, pending: 0,
  first: [{ date: '2025-03-01', amount: '-350.00', description: 'Кофейня' }], ...over,
});

const pdf = (name: string) => new File(['%PDF-1.4'], name, { type: 'application/pdf' });

beforeEach(() => {
  bridge.calls.length = 0;
  bridge.pending.length = 0;
});
afterEach(() => {
  unmountAll();
  vi.useRealTimers();
});

const sliders = (root: Element) => [...root.ownerDocument.querySelectorAll<HTMLElement>('[role="slider"]')];
const now = (root: Element) => sliders(root).map((s) => Number(s.getAttribute('aria-valuenow')));

async function opened(over: Partial<FilePreview> = {}) {
  vi.useFakeTimers();
  const root = await mount(<PdfMapping file={pdf('север.pdf')} preview={preview(over)} initial={null} onImported={() => {}} onClose={() => {}} />);
  return root;
}

// The live preview asked after the pause: the profile the screen sent.
async function previewSent(statementAnswer: StatementPreview | null = statement(), problems: string[] = []) {
  await vi.advanceTimersByTimeAsync(400);
  const args = await answer('file_preview', preview({ statement: statementAnswer, problems }));
  return args['profile'] as FileProfile;
}

describe('the edges on the page', () => {
  it('proposes the header line and its edges, each a slider named by its number in points', async () => {
    const root = await opened();
    const sent = await previewSent();
    expect(sent.format).toBe('pdf');
    expect(sent.header).toEqual(['Дата', 'Описание', 'Сумма']);
    expect(sent.bands).toHaveLength(4);
    const edges = sliders(root);
    expect(edges.map((s) => s.getAttribute('aria-label'))).toEqual(['граница 1', 'граница 2', 'граница 3', 'граница 4']);
    for (const s of edges) {
      expect(s.getAttribute('aria-valuemin')).toBe('0');
      expect(s.getAttribute('aria-valuemax')).toBe('595');
      expect(s.getAttribute('aria-valuetext')).toMatch(/^\d+ пт от левого края страницы$/u);
      expect(s.tabIndex).toBe(0);
    }
    // The header's line is marked on the page, its cells name the roles' selects.
    expect(root.ownerDocument.querySelector('.pdf-line-header')?.textContent).toBe('Дата Описание Сумма');
    const selects = [...root.ownerDocument.querySelectorAll<HTMLSelectElement>('.pdf-role')];
    expect(selects.map((s) => s.getAttribute('aria-label'))).toEqual(['Роль: Столбец 1 · Дата', 'Роль: Столбец 2 · Описание', 'Роль: Столбец 3 · Сумма']);
    expect(selects.map((s) => s.value)).toEqual(['date', 'description', 'amount']);
  });

  it.each([
    ['ArrowRight', {}, 1],
    ['ArrowLeft', {}, -1],
    ['ArrowUp', { shiftKey: true }, 10],
    ['ArrowDown', { shiftKey: true }, -10],
  ])('moves an edge by %s (%o) by %i pt', async (name, init, by) => {
    const root = await opened();
    await previewSent();
    const before = now(root)[1]!;
    await key(sliders(root)[1], name, init);
    expect(now(root)[1]).toBeCloseTo(before + by, 5);
    // The preview is asked again with the moved edge.
    expect((await previewSent()).bands![1]).toBeCloseTo(before + by, 5);
  });

  it('adds an edge where the page is clicked between columns; a word clicked picks the header', async () => {
    const root = await opened();
    await previewSent();
    const before = now(root);
    const sheet = root.ownerDocument.querySelector<HTMLElement>('.pdf-page')!;
    // Unmeasured, the page is drawn a pixel a point, from the window's left.
    const x = Math.round((before[1]! + before[2]!) / 2);
    await fire(sheet, new MouseEvent('click', { bubbles: true, clientX: x }));
    expect(now(root)).toEqual([before[0], before[1], x, before[2], before[3]]);
    // A word of the header adds nothing; a word of another line makes that line the header.
    const word = (text: string) => [...root.ownerDocument.querySelectorAll('.pdf-word')].find((w) => w.textContent === text);
    await click(word('Описание'));
    expect(now(root)).toHaveLength(5);
    await click(word('Выписка'));
    expect(root.ownerDocument.querySelector('.pdf-line-header')?.textContent).toBe('Выписка по счёту 40817810500000012345');
  });

  it('adds an edge halfway across the widest column and removes one by Delete, the focus kept on the page', async () => {
    const root = await opened();
    await previewSent();
    const before = now(root);
    const widths = before.slice(1).map((x, i) => x - before[i]!);
    const widest = widths.indexOf(Math.max(...widths));
    await click(byText(root.ownerDocument.body, 'button', 'Добавить границу'));
    expect(now(root)).toHaveLength(5);
    expect(now(root)[widest + 1]).toBeCloseTo((before[widest]! + before[widest + 1]!) / 2, 0);
    // The new column takes no role; the columns right of it keep theirs.
    const sent = await previewSent();
    expect(sent.columns.amount).toBe(widest < 2 ? 3 : 2);

    sliders(root)[widest + 1]!.focus();
    await key(sliders(root)[widest + 1], 'Delete');
    expect(now(root)).toEqual(before);
    expect(root.ownerDocument.activeElement?.getAttribute('aria-label')).toBe(`граница ${widest + 2}`);
    expect((await previewSent()).columns.amount).toBe(2);
  });
});

describe('the labels and the preview', () => {
  it('takes a label from a word clicked on the page and shows the value it finds', async () => {
    const root = await opened();
    await previewSent();
    const doc = root.ownerDocument;
    await click(doc.querySelector('[aria-label="Остаток на начало: выбрать слово на странице"]'));
    await click([...doc.querySelectorAll('.pdf-word')].find((w) => w.textContent === 'остаток:'));
    const field = [...doc.querySelectorAll<HTMLLabelElement>('.pdf-label label')].find((l) => l.textContent?.startsWith('Остаток на начало'));
    expect(field?.querySelector('input')?.value).toBe('Входящий остаток');
    expect(field?.closest('.pdf-label')?.querySelector('.pdf-label-value')?.textContent).toBe('50 000,00');
    expect((await previewSent()).labels?.opening).toBe('Входящий остаток');
  });

  it('puts a refusal beside the line it names and keeps the button off while a check fails', async () => {
    const root = await opened();
    const refusal = 'на странице 1 строка не читается как операция: «Итого 1 550,00»';
    expect(problemLines([refusal], 0, pageLines([...page, ...words(0, 160, 35, 'Итого 1 550,00')], 0)).get(5)).toBe('строка не читается как операция');
    await previewSent(statement(), ['не сходится: итог по операциям −1 550,00, в файле −1 550,01']);
    expect(root.ownerDocument.querySelector('.pdf-line-problem')).toBeNull();
    const doc = root.ownerDocument;
    expect(doc.querySelector('.mapping-problem')?.textContent).toContain('не сходится');
    const submit = byText(doc.body, 'button', 'Сохранить разметку и загрузить') as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
  });
});

describe('the file sent once', () => {
  it('names the file by its key after the first preview, and sends its bytes again once the key was let go', async () => {
    const root = await opened({ file: 'k1' });
    await vi.advanceTimersByTimeAsync(400);
    const byKey = await answer('file_preview', preview({ statement: statement(), file: 'k1' }));
    expect(Object.keys(byKey)).toEqual(['file', 'profile']);
    expect(byKey['file']).toBe('k1');
    await key(sliders(root)[1], 'ArrowRight', {});
    await vi.advanceTimersByTimeAsync(400);
    expect((await answer('file_preview', 'файл нужно выбрать снова', true))['file']).toBe('k1');
    const resent = await answer('file_preview', preview({ statement: statement(), file: 'k2' }));
    expect(Object.keys(resent)).toEqual(['name', 'data', 'profile']);
    expect(resent['name']).toBe('север.pdf');
  });
});

describe('when it opens', () => {
  const refused = (file: string, message: string): ImportReply => ({
    file, ok: false, message, account: null, added: 0, replaced: 0, level: null, skipped: 0, pending: 0, folder: null, known: false,
    snapshot: null, inbox: file, unknown: null,
  });

  async function dropped(name: string, message: string) {
    const root = await mount(<PdfImport accounts={[]} onImported={() => {}} />);
    const input = root.querySelector<HTMLInputElement>('input[type="file"]')!;
    Object.defineProperty(input, 'files', { value: [pdf(name)], configurable: true });
    input.dispatchEvent(new Event('change', { bubbles: true }));
    await answer('import_pdf', refused(name, message));
    return root;
  }

  it('opens «Разметка PDF» for a PDF no layout fits', async () => {
    const root = await dropped('север.pdf', 'для файла нет разметки столбцов: север.pdf');
    await answer('file_preview', preview());
    expect(root.ownerDocument.body.textContent).toContain('Разметка PDF');
    expect(sliders(root).length).toBeGreaterThan(2);
  });

  it('asks which layout when several fit, and never opens for a bank the program reads', async () => {
    const root = await dropped('север.pdf', 'подходят несколько разметок: Север, Север 2');
    await answer('file_preview', preview({ profiles: ['Север', 'Север 2'], problems: ['подходят несколько разметок'] }));
    await answer('file_profiles', []);
    expect(root.ownerDocument.body.textContent).toContain('Какая разметка?');
    unmountAll();
    const bank = await dropped('т.pdf', 'макет выписки Т-Банка не распознан');
    await flush();
    expect(bridge.pending).toHaveLength(0);
    expect(bank.ownerDocument.body.textContent).not.toContain('Разметка PDF');
  });
});

describe('the saved layouts', () => {
  const layout: FileProfile = {
    ...emptyPdfProfile(), name: 'Север, счёт', bank: 'Банк Северный', header: ['Дата', 'Описание', 'Сумма'],
    bands: [30, 95, 430, 565], columns: { ...emptyPdfProfile().columns, date: 0, description: [1], amount: 2 },
    labels: { ...emptyPdfProfile().labels, account: 'Выписка по счёту' }, signature: 'подпись',
  };
  const kept = { name: '2025-03-01_2025-03-31.pdf', data: [37, 80, 68, 70] };
  const loaded: ImportReply = {
    file: kept.name, ok: true, message: '', account: 'file/sever', added: 0, replaced: 0, level: 'printed', skipped: 0, pending: 0,
    folder: null, known: true, snapshot: null, inbox: null, unknown: null,
  };

  it('lists a PDF layout beside table ones and says plainly when no statement file of it is kept', async () => {
    expect(mappingSummary(layout)).toBe('PDF · Дата, Описание, Сумма');
    const root = await mount(<MappingsTab profiles={[layout]} onChanged={() => {}} />);
    await click(byText(root, 'button', 'Изменить'));
    expect(await answer('file_profile_last_file', null)).toEqual({ name: 'Север, счёт' });
    expect(root.ownerDocument.querySelector('dialog')).toBeNull();
    expect(root.querySelector('[role="status"]')?.textContent).toBe(pdfEditText('Север, счёт'));
    expect(bridge.pending).toHaveLength(0);
  });

  it('says why when the last statement file cannot be read', async () => {
    const root = await mount(<MappingsTab profiles={[layout]} onChanged={() => {}} />);
    await click(byText(root, 'button', 'Изменить'));
    await flush();
    bridge.pending.shift()!.answer.reject('файл выписки не прочитан: нет доступа');
    await flush();
    expect(root.querySelector('[role="alert"]')?.textContent).toBe('файл выписки не прочитан: нет доступа');
    expect(root.ownerDocument.querySelector('dialog')).toBeNull();
  });

  it('opens «Разметка PDF» on the last statement of the layout with its edges, and saves it under its name', async () => {
    vi.useFakeTimers();
    let changed = 0;
    const root = await mount(<MappingsTab profiles={[layout]} onChanged={() => changed++} />);
    await click(byText(root, 'button', 'Изменить'));
    await answer('file_profile_last_file', kept);
    // A line above the header that the guess would take for it.
    const above = [...words(0, 20, 35, 'Дата выписки: 31.03.2025'), ...words(0, 20, 300, 'Сумма лимита: 0,00')];
    const read = await answer('file_preview', preview({ profiles: [layout.name], problems: [], words: [...above, ...page] }));
    expect(read).toEqual({ name: kept.name, data: kept.data });
    const doc = root.ownerDocument;
    expect(doc.body.textContent).toContain('Разметка PDF');
    expect(now(root)).toEqual(layout.bands);
    const name = [...doc.querySelectorAll<HTMLLabelElement>('label')].find((l) => l.textContent?.startsWith('Название разметки'));
    expect(name?.querySelector('input')?.value).toBe(layout.name);
    // Moving an edge keeps the header cells the saved header line gives.
    const edge = sliders(root)[1]!;
    edge.focus();
    await key(edge, 'ArrowLeft');
    await key(edge, 'ArrowRight');
    const sent = await previewSent(statement({ level: 'printed' }));
    expect(sent.header).toEqual(layout.header);
    expect(sent.bands).toEqual(layout.bands);

    await click(byText(doc.body, 'button', 'Сохранить разметку и загрузить'));
    const saved = (await answer('file_profile_save', layout))['profile'] as FileProfile;
    expect(saved.name).toBe(layout.name);
    expect(saved.signature).toBeUndefined();
    expect(saved.labels).toEqual(layout.labels);
    expect(await answer('import_pdf', loaded)).toMatchObject({ name: kept.name, data: kept.data, profile: layout.name });
    expect(doc.querySelector('dialog')).toBeNull();
    expect(changed).toBe(1);
  });
});

describe('a line the program refused', () => {
  it('is marked on the page with the refusal\'s words', async () => {
    const root = await opened({ words: [...page, ...words(0, 160, 35, 'Итого 1 550,00')] });
    await previewSent(null, ['на странице 1 строка не читается как операция: «Итого 1 550,00»']);
    const marked = root.ownerDocument.querySelector('.pdf-line-problem');
    expect(marked?.querySelector('.pdf-line-note')?.textContent?.trim()).toBe('строка не читается как операция');
    expect([...marked!.querySelectorAll('.pdf-word')].map((w) => w.textContent).join(' ')).toBe('Итого 1 550,00');
  });
});
