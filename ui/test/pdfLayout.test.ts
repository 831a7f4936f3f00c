import { describe, expect, it } from 'vitest';
import { emptyColumns, withRole } from '../src/statements/mapping';
import {
  addEdge, addEdgeInWidest, columnOf, columnsAfterAdd, columnsAfterRemove, draftPdfProfile, drawnPieces, edgesFromHeader, guessHeaderLine,
  emptyPdfProfile, headerCells, headerLinesOf, labelFromWord, labelValue, lineStartFromWord, moveEdge, pageLines, pdfProfileFor,
  pdfTotalsFailed, removeEdge, savedHeaderLine,
} from '../src/statements/pdfLayout';
import { right, words } from './pageWords';

// A head block, a header of two lines, rows whose descriptions wrap, a totals line.
const page = [
  ...words(0, 40, 35, 'Банк «Северный»'),
  ...words(0, 72, 35, 'Номер счёта: 4081 7810 5000 0001 2345'),
  ...words(0, 86, 35, 'Период: с 01.03.2025 по 31.03.2025'),
  ...words(0, 100, 35, 'Входящий остаток: 50 000,00 ₽'),
  ...words(0, 100.5, 300, 'Исходящий остаток: 48 765,40 ₽'),
  ...words(0, 120, 35, 'Дата'), ...words(0, 120, 100, 'Описание'), ...words(0, 120, 500, 'Сумма'),
  ...words(0, 132, 35, 'операции'), ...words(0, 132, 500, 'в рублях'),
  ...words(0, 150, 35, '01.03.2025'), ...words(0, 150, 100, 'Кофейня на углу Продукты у дома и ещё'), ...right(0, 150, 560, '-350,00'),
  ...words(0, 162, 100, 'немного текста'),
  ...words(0, 174, 35, '02.03.2025'), ...words(0, 174, 100, 'Аптека'), ...right(0, 174, 560, '-12 345,60'),
  ...words(0, 186, 35, 'Итого по выписке'), ...right(0, 186, 560, '-1 234,60'),
];
const lines = pageLines(page, 0);

describe('the page\'s lines', () => {
  it('puts words of one height on one line, left to right, and pages apart', () => {
    expect(lines.map((l) => l.text)).toContain('Входящий остаток: 50 000,00 ₽ Исходящий остаток: 48 765,40 ₽');
    expect(lines[4]!.text).toBe('Дата Описание Сумма');
    expect(pageLines([...page, ...words(1, 40, 35, 'Страница 2')], 1).map((l) => l.text)).toEqual(['Страница 2']);
  });

  it('draws a word of signs alone or of one character with its near neighbour, a click on it picking the word with letters', () => {
    const line = pageLines([...words(0, 10, 35, 'Магазин № № 1047'), ...words(0, 10, 300, '1 200,00 ₽'), ...words(0, 10, 500, '—')], 0)[0]!;
    expect(drawnPieces(line).map((p) => [p.text, line.words[p.word]!.text])).toEqual([
      ['Магазин', 'Магазин'], ['№ № 1047', '1047'], ['1 200,00 ₽', '200,00'], ['—', '—']]);
  });

  it.each([
    ['the first line with a date\'s and an amount\'s title', lines, 4],
    ['else the line above the first dated one', pageLines([...words(0, 10, 35, 'Шапка'), ...words(0, 20, 35, 'Когда Что Сколько'), ...words(0, 30, 35, '01.03.2025 Кофе -1,00')], 0), 1],
    ['else the first line', pageLines(words(0, 10, 35, 'Просто текст'), 0), 0],
  ])('guesses the header: %s', (_, given, expected) => {
    expect(guessHeaderLine(given)).toBe(expected);
  });

  const saved = (header: string[], bands: number[], count: number) => ({ ...emptyPdfProfile(), header, bands, header_lines: count });
  it.each([
    ['its two lines where its edges cut them into its cells', saved(['Дата операции', 'Описание', 'Сумма в рублях'], [30, 95, 430, 565], 2), 4],
    ['a line the guess would pass by', saved(['Номер счёта: 4081 7810 5000 0001 2345'], [30, 590], 1), 1],
    ['else the guess', saved(['Когда', 'Что'], [30, 95, 565], 1), 4],
  ])('finds a saved layout\'s header on the page: %s', (_, profile, expected) => {
    expect(savedHeaderLine(lines, profile)).toBe(expected);
  });
});

describe('the edges', () => {
  it('starts from the gaps between the header\'s cells, clear of the rows\' words', () => {
    const header = headerLinesOf(lines, 4, 2);
    const edges = edgesFromHeader(header, lines.slice(6), 595);
    expect(edges).toHaveLength(4);
    // Outside the table's words, and between the description's longest line and the amounts.
    expect(edges[0]).toBeLessThan(35);
    const description = Math.max(...lines.slice(6).flatMap((l) => l.words).filter((w) => w.x0 >= 100 && w.x0 < 400).map((w) => w.x1));
    const amounts = Math.min(...lines.slice(6).flatMap((l) => l.words).filter((w) => w.x1 > 540).map((w) => w.x0));
    expect(edges[2]).toBeGreaterThan(description);
    expect(edges[2]).toBeLessThan(amounts);
    expect(edges[3]).toBeGreaterThanOrEqual(560);
    expect(headerCells(header, edges)).toEqual(['Дата операции', 'Описание', 'Сумма в рублях']);
  });

  it('drafts a profile whose roles its header\'s cells name', () => {
    const { profile, headerLine } = draftPdfProfile(lines, 595);
    expect(headerLine).toBe(4);
    expect(profile.format).toBe('pdf');
    expect(profile.header).toEqual(['Дата', 'Описание', 'Сумма']);
    const two = pdfProfileFor(profile, lines, 4, 2, 595);
    expect(two.header_lines).toBe(2);
    expect([two.columns.date, two.columns.description, two.columns.amount]).toEqual([0, [1], 2]);
    expect(two.date_format).toBe('ДД.ММ.ГГГГ');
  });

  it('adds one between two, keeps them ascending, refuses one on top of another', () => {
    expect(addEdge([30, 100, 565], 400, 595)).toEqual([30, 100, 400, 565]);
    expect(addEdge([30, 100, 565], 100.5, 595)).toEqual([30, 100, 565]);
    expect(addEdge([30, 100], 900, 595)).toEqual([30, 100, 595]);
    // The keyboard's edge goes halfway across the widest column.
    expect(addEdgeInWidest([30, 100, 500, 565], 595)).toEqual([30, 100, 300, 500, 565]);
  });

  it('moves one within the page and its neighbours, removes one but never the last two', () => {
    expect(moveEdge([30, 100, 565], 1, 10, 595)).toEqual([30, 110, 565]);
    expect(moveEdge([30, 100, 565], 1, -100, 595)).toEqual([30, 32, 565]);
    expect(moveEdge([30, 100, 565], 2, 100, 595)).toEqual([30, 100, 595]);
    expect(moveEdge([30, 100, 565], 0, -100, 595)).toEqual([0, 100, 565]);
    expect(removeEdge([30, 100, 565], 1)).toEqual([30, 565]);
    expect(removeEdge([30, 565], 0)).toEqual([30, 565]);
  });

  it('cuts by each word\'s middle; none outside the outer edges', () => {
    const w = (x0: number, x1: number) => ({ x0, x1, y: 0, text: 'x' });
    expect(columnOf([30, 100, 565], w(90, 120))).toBe(1);
    expect(columnOf([30, 100, 565], w(80, 110))).toBe(0);
    expect(columnOf([30, 100, 565], w(560, 600))).toBeNull();
    expect(columnOf([30, 100, 565], w(10, 20))).toBeNull();
  });

  it('keeps each role on its column as edges come and go', () => {
    let c = withRole(withRole(withRole(emptyColumns(), 0, 'date'), 1, 'description'), 2, 'amount');
    // A new edge in the description makes a column with no role; the amount moves right.
    c = columnsAfterAdd(c, [30, 100, 430, 565], [30, 100, 300, 430, 565]);
    expect([c.date, c.description, c.amount]).toEqual([0, [1], 3]);
    // Removed again: the left column's role stays.
    c = columnsAfterRemove(c, 2, 5);
    expect([c.date, c.description, c.amount]).toEqual([0, [1], 2]);
    // The first edge gone: the first column with it.
    c = columnsAfterRemove(c, 0, 4);
    expect([c.date, c.description, c.amount]).toEqual([null, [0], 1]);
  });
});

describe('the labels', () => {
  const at = (text: string) => lines.find((l) => l.text.includes(text))!;
  const wordOf = (text: string, word: string) => at(text).words.findIndex((w) => w.text === word);

  it('takes a label from the picked word back to the last figure, a line\'s start from its first word', () => {
    const both = at('Исходящий');
    expect(labelFromWord(both, wordOf('Исходящий', 'остаток:'))).toBe('Входящий остаток');
    expect(labelFromWord(both, both.words.map((w) => w.text).lastIndexOf('остаток:'))).toBe('Исходящий остаток');
    expect(lineStartFromWord(at('Итого'), 2)).toBe('Итого по выписке');
  });

  it.each([
    ['account', 'Номер счёта', '40817810500000012345'],
    ['period', 'Период', '01.03.2025 — 31.03.2025'],
    ['opening', 'Входящий остаток', '50 000,00'],
    ['closing', 'Исходящий остаток', '48 765,40'],
    ['spending', 'Нет такой подписи', null],
  ] as const)('finds the %s after its label', (key, label, value) => {
    expect(labelValue(lines, key, label)).toBe(value);
  });
});

describe('loading without the check', () => {
  const failed = ['не сходится: исходящий остаток по операциям 100.00, в файле 100.01'];
  const withLabels = { ...emptyPdfProfile(), labels: { ...emptyPdfProfile().labels, closing: 'Исходящий остаток' } };
  it.each([
    ['a label\'s totals that fail', withLabels, failed, true],
    ['totals that fail over a balance column', { ...withLabels, columns: { ...withLabels.columns, balance: 3 } }, failed, false],
    ['no label picked', emptyPdfProfile(), failed, false],
    ['another problem', withLabels, ['в файле нет подписи «Исходящий остаток»'], false],
  ])('is offered or not for %s', (_, profile, problems, offered) => {
    expect(pdfTotalsFailed(profile, problems)).toBe(offered);
  });
});
