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

async function answer(cmd: string, value: unknown) {
  await flush();
  const open = bridge.pending.shift();
  expect(open?.cmd).toBe(cmd);
  open!.answer.resolve(value);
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
  problems: ['для файла нет разметки столбцов'], pages: [{ page: 0, width: 595, height: 842 }], words: page, ...over,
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
  it('lists a PDF layout beside table ones and says plainly why it is changed on a statement\'s page', async () => {
    const layout: FileProfile = {
      ...emptyPdfProfile(), name: 'Север, счёт', bank: 'Банк Северный', header: ['Дата', 'Описание', 'Сумма'],
      bands: [30, 95, 430, 565], columns: { ...emptyPdfProfile().columns, date: 0, description: [1], amount: 2 },
    };
    expect(mappingSummary(layout)).toBe('PDF · Дата, Описание, Сумма');
    const root = await mount(<MappingsTab profiles={[layout]} onChanged={() => {}} />);
    await click(byText(root, 'button', 'Изменить'));
    expect(root.querySelector('dialog')).toBeNull();
    expect(root.querySelector('[role="status"]')?.textContent).toBe(pdfEditText('Север, счёт'));
    expect(bridge.pending).toHaveLength(0);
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
