import { describe, expect, it } from 'vitest';
import { byBank, describePattern, distributeText, payDaysEdit, payDaysText } from '../src/directory';
import type { DirectoryAccount } from '../src/client/records';

describe('describePattern', () => {
  it.each([
    ['phone:79001234567', 'телефон +7 900 123-45-67', false],
    ['phone:+7 (900) 123-45-67', 'телефон +7 900 123-45-67', false],
    ['phone:9001234567', 'телефон 9001234567', false],
    ['phone:8 900 12', 'телефон 8 900 12', false],
    ['mcc:5411', 'код точки 5411', false],
    ['ООО Ромашка', 'ООО Ромашка', false],
    ['SHOP001', 'SHOP001', false],
  ])('%s reads "%s"', (pattern, text, simplified) => {
    expect(describePattern(pattern)).toEqual({ text, simplified });
  });

  it.each([
    ['re:(?i)\\bаптек(а|и)\\b|apteka', 'текст содержит: аптека/и, apteka'],
    ['re:a|b|c|d|e', 'текст содержит: a, b, c … ещё 2'],
    ['re:a|b|c', 'текст содержит: a, b, c'],
    // "|" inside a class, a group or after a backslash does not split.
    ['re:[|x]y|z', 'текст содержит: |y, z'],
    ['re:(?:x|y)z|w', 'текст содержит: x/yz, w'],
    ['re:a\\|b|c', 'текст содержит: a|b, c'],
    // Repeats and empty alternatives are dropped.
    ['re:КИНО|кино|КИНО|^$', 'текст содержит: КИНО, кино'],
    ['re:\\bMCC58(?:12|13)\\b', 'текст содержит: код точки 5812/13'],
    ['re:^$', 'шаблон'],
    ['re:\\b\\b', 'шаблон'],
    ['re:МАГАЗИН\\s+1\\b', 'текст содержит: МАГАЗИН 1'],
    ['re:KRASNOE ?& ?BELOE', 'текст содержит: KRASNOE & BELOE'],
    ['re:ПЯТ[ЕЁ]РОЧКА', 'текст содержит: ПЯТЕРОЧКА'],
    ['re:заказ \\d+ от .*', 'текст содержит: заказ … от …'],
    ['re:код\\d{4}|код\\d{2,}|x\\d{1,3}', 'текст содержит: код…, x…'],
    ['re:colou?r', 'текст содержит: colour'],
    ['re:a\\.b', 'текст содержит: a.b'],
    // An escaped backslash before a group leaves the group a group; an escaped bracket is a character.
    ['re:\\\\(?:CHN|KOR)\\\\|K-ETA', 'текст содержит: \\CHN/KOR\\, K-ETA'],
    ['re:\\(x\\)', 'текст содержит: (x)'],
  ])('%s reads "%s"', (pattern, text) => {
    expect(describePattern(pattern)).toEqual({ text, simplified: true });
  });

  it('takes a limit and counts what it leaves out', () => {
    expect(describePattern('re:a|b|c|d|e', 1).text).toBe('текст содержит: a … ещё 4');
    expect(describePattern('re:a|b|c|d|e', 5).text).toBe('текст содержит: a, b, c, d, e');
  });

  it('reads the seeded rules of cash and supermarkets', () => {
    expect(describePattern('re:^Снятие наличных|выдача наличных|\\bMCC6011\\b').text).toBe(
      'текст содержит: Снятие наличных, выдача наличных, код точки 6011',
    );
    const supermarkets =
      're:PYATEROCHKA|ПЯТ[ЕЁ]РОЧКА|\\bMAGNIT\\b|\\bМАГНИТ\\b|PEREKRESTOK|ПЕРЕКР[ЕЁ]СТОК|\\bLENTA\\b|AUCHAN|\\bАШАН|VKUSVILL|ВКУСВИЛЛ|\\bDIXY\\b|ДИКСИ|MONETKA|МОНЕТКА|KRASNOE ?& ?BELOE|\\bSPAR\\b|SAMOKAT|САМОКАТ|YANDEX ?LAVKA|\\bMCC5411\\b';
    expect(describePattern(supermarkets).text).toBe('текст содержит: PYATEROCHKA, ПЯТЕРОЧКА, MAGNIT … ещё 18');
  });

  it('reads a pattern that would hang a regular expression engine at once', () => {
    const started = performance.now();
    expect(describePattern(`re:(a+)+$|${'('.repeat(2000)}`).simplified).toBe(true);
    expect(performance.now() - started).toBeLessThan(1000);
  });
});

describe('pay days', () => {
  it.each([
    ['5, 20', '5,20', null],
    ['5,20', '5,20', null],
    [' 5 , 20 ', '5,20', null],
    ['5, 25', '5,20', '5, 25'],
    ['', '5,20', ''],
    ['5, 20', '', '5, 20'],
    ['32', '', '32'],
  ])('"%s" over stored "%s" sends %j', (typed, stored, sent) => {
    expect(payDaysEdit(typed, stored)).toBe(sent);
  });

  it.each([
    ['5,20', '5, 20'],
    ['', ''],
    ['10', '10'],
  ])('stored "%s" shows "%s"', (stored, shown) => {
    expect(payDaysText(stored)).toBe(shown);
  });

  it.each([
    ['5,20', 'распределять · 5, 20'],
    ['', 'распределять'],
  ])('badge over "%s" reads "%s"', (days, badge) => {
    expect(distributeText(days)).toBe(badge);
  });
});

describe('accounts by bank', () => {
  const account = (folder: string, bank: string, archived = false): DirectoryAccount => ({
    folder, bank: folder.slice(0, folder.indexOf('/')), bank_name: bank, name: folder, archived, contracts: [],
  });

  it('keeps banks in first-occurrence order and puts archived accounts last', () => {
    const groups = byBank([
      account('t/1', 'Т-Банк', true), account('a/1', 'Альфа-Банк'), account('t/2', 'Т-Банк'), account('a/2', 'Альфа-Банк', true),
      account('a/3', 'Альфа-Банк'),
    ]);
    expect(groups.map((g) => [g.bank, g.accounts.map((a) => a.folder)])).toEqual([
      ['Т-Банк', ['t/2', 't/1']],
      ['Альфа-Банк', ['a/1', 'a/3', 'a/2']],
    ]);
  });
});
