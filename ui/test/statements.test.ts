import { describe, expect, it } from 'vitest';
import type { ImportReply, StatementRow, UnknownContract } from '../src/client/records';
import {
  continuationCandidates, coverageCell, coverageMonths, errorReply, importedText, isNewContract, monthCoverage,
  recentStatements, replacedText, replyBadge, replyText,
} from '../src/statements';
import { account } from './records';

const reply = (over: Partial<ImportReply>): ImportReply => ({
  file: 'выписка.pdf', ok: true, message: '', account: 'Текущий', added: 0, replaced: 0, level: null, skipped: 0, pending: 0, folder: null, known: false,
  snapshot: null, inbox: null, unknown: null, ...over,
});

const contract: UnknownContract = {
  bank: 't-bank', bank_name: 'Т-Банк', tail: '2345', kind: 'счёт физлица', currency: 'RUB',
  period_from: '2025-05-01', period_to: '2025-05-04',
};

const statement = (from: string, to: string, over: Partial<StatementRow> = {}): StatementRow => ({
  from, to, created: null, file: null, name: null, imported: '2025-05-05T10:00:00', opening: null, closing: null, id: 1, level: 'printed', bank_name: 'Т-Банк', ...over,
});

describe('import replies', () => {
  it.each([
    ['loaded', reply({ added: 0, replaced: 3, snapshot: '2025-03-10' }),
      'новых операций нет, 3 операции обновлены по свежей справке, остаток на 10.03.2025', 'good', 'загружена', false],
    ['added only', reply({ added: 21 }), '+21 операция', 'good', 'загружена', false],
    ['added and a balance', reply({ added: 3, snapshot: '2025-05-05' }), '+3 операции, остаток на 05.05.2025', 'good', 'загружена', false],
    ['known', reply({ known: true, added: 5 }), 'уже загружена', 'neutral', 'без изменений', false],
    ['new contract', reply({ ok: false, message: 'договора нет в справочнике', inbox: 'b.pdf', unknown: contract }),
      'Т-Банк, договор …2345 не в справочнике', 'warning', 'новый договор', true],
    // Without its inbox file it is a plain refusal.
    ['contract but no inbox', reply({ ok: false, message: 'не записан', unknown: contract }), 'не записан', 'critical', 'ошибка', false],
    ['refused', reply({ ok: false, message: 'нужен PDF-файл', account: null }), 'нужен PDF-файл', 'critical', 'ошибка', false],
  ])('%s', (_, r, text, tone, word, fresh) => {
    expect(replyText(r)).toBe(text);
    expect(replyBadge(r)).toEqual({ tone, word });
    expect(isNewContract(r)).toBe(fresh);
  });

  it.each([
    [21, '21 операция обновлена по свежей справке'],
    [11, '11 операций обновлено по свежей справке'],
    [2, '2 операции обновлены по свежей справке'],
    [5, '5 операций обновлено по свежей справке'],
  ])('replacedText(%i)', (n, text) => {
    expect(replacedText(n)).toBe(text);
  });

  it('makes a refusal of a thrown error under the file label', () => {
    expect(errorReply('scan.pdf', new Error('стенд не работает'))).toEqual({
      file: 'scan.pdf', ok: false, message: 'стенд не работает', account: null, added: 0, replaced: 0, level: null, skipped: 0, pending: 0, folder: null, known: false,
      snapshot: null, inbox: null, unknown: null,
    });
    expect(errorReply('a.pdf', 'Error: нет моста').message).toBe('нет моста');
  });
});

describe('continuationCandidates', () => {
  it('takes the bank\'s accounts, archived too, its currency first, then the latest data first', () => {
    const accounts = [
      account({ id: 'usd-new', bank: 't-bank', currency: 'USD', data_to: '2025-05-01' }),
      account({ id: 'rub-old', bank: 't-bank', currency: 'RUB', data_to: '2024-01-31', archived: true }),
      account({ id: 'other-bank', bank: 'alfa', currency: 'RUB', data_to: '2025-05-04' }),
      account({ id: 'rub-new', bank: 't-bank', currency: 'RUB', data_to: '2025-04-30' }),
      account({ id: 'usd-old', bank: 't-bank', currency: 'USD', data_to: '2023-12-31' }),
    ];
    expect(continuationCandidates(contract, accounts).map((a) => a.id)).toEqual(['rub-new', 'rub-old', 'usd-new', 'usd-old']);
    expect(continuationCandidates({ ...contract, bank: 'sber' }, accounts)).toEqual([]);
  });
});

describe('month coverage', () => {
  it('lists the first days of every month, across a year, both ends included', () => {
    expect(coverageMonths('2024-11-20', '2025-02-03')).toEqual(['2024-11-01', '2024-12-01', '2025-01-01', '2025-02-01']);
    expect(coverageMonths('2025-05-05', '2025-05-05')).toEqual(['2025-05-01']);
  });

  it('fills a month whose account begins on the 20th and is covered from then', () => {
    const a = account({ name: 'Текущий', data_from: '2025-01-20', data_to: '2025-02-10', statements: [statement('2025-01-20', '2025-02-10')] });
    const [jan] = monthCoverage(a, ['2025-01-01'], '2025-05-05');
    expect(jan).toEqual({ month: '2025-01-01', eligible: 12, covered: 12, gap: 0, tail: 0, closed: 0 });
    expect(coverageCell(jan!, 'Текущий')).toEqual({
      key: '2025-01-01', tip: 'Текущий · январь 2025: 12 из 12 дней с выпиской', closed: false, fill: 1, warning: false,
    });
  });

  it('closes the days after an archived account\'s data, and whole later months', () => {
    const a = account({ archived: true, data_from: '2025-03-01', data_to: '2025-03-10', statements: [statement('2025-03-01', '2025-03-10')] });
    const [march, april] = monthCoverage(a, ['2025-03-01', '2025-04-01'], '2025-05-05');
    expect(coverageCell(march!, 'Старый')).toEqual({
      key: '2025-03-01', tip: 'Старый · март 2025: 10 из 10 дней с выпиской, дальше счёт закрыт', closed: false, fill: 1, warning: false,
    });
    expect(coverageCell(april!, 'Старый')).toEqual({
      key: '2025-04-01', tip: 'Старый · апрель 2025: счёт закрыт', closed: true, fill: 0, warning: false,
    });
  });

  it('counts gaps inside the data, the open tail and never a day past today', () => {
    // Statements out of order and overlapping; 6–9 April is a gap, after the 20th a tail.
    const a = account({
      data_from: '2025-04-01', data_to: '2025-04-20',
      statements: [statement('2025-04-10', '2025-04-20'), statement('2025-04-01', '2025-04-05'), statement('2025-04-03', '2025-04-04')],
    });
    const [april, may] = monthCoverage(a, ['2025-04-01', '2025-05-01'], '2025-05-05');
    expect(april).toEqual({ month: '2025-04-01', eligible: 30, covered: 16, gap: 4, tail: 10, closed: 0 });
    const cell = coverageCell(april!, 'Счёт');
    expect(cell).toMatchObject({ tip: 'Счёт · апрель 2025: 16 из 30 дней с выпиской, пропуск 4 дня, без выписки 10 дней', warning: true });
    expect(cell.blank ? null : cell.fill).toBeCloseTo(16 / 30);
    expect(may).toMatchObject({ eligible: 5, tail: 5 });
    expect(coverageCell(may!, 'Счёт')).toMatchObject({ tip: 'Счёт · май 2025: 0 из 5 дней с выпиской, без выписки 5 дней', fill: 0 });
    // After «из» the noun is genitive: «из 31 дня», and «из 21 дня» as well.
    const march = { month: '2025-03-01', eligible: 31, covered: 0, gap: 0, tail: 31, closed: 0 };
    expect(coverageCell(march, 'Счёт')).toMatchObject({ tip: 'Счёт · март 2025: 0 из 31 дня с выпиской, без выписки 31 день' });
    expect(coverageCell({ ...march, eligible: 31, closed: 10, tail: 21 }, 'Счёт'))
      .toMatchObject({ tip: 'Счёт · март 2025: 0 из 21 дня с выпиской, без выписки 21 день, дальше счёт закрыт' });
  });

  it('leaves a month without an eligible day blank', () => {
    const a = account({ data_from: '2025-03-15', data_to: '2025-04-01', statements: [statement('2025-03-15', '2025-04-01')] });
    const counts = monthCoverage(a, ['2025-02-01', '2025-06-01'], '2025-05-05');
    expect(counts.map((c) => coverageCell(c, 'Счёт'))).toEqual([{ key: '2025-02-01', blank: true }, { key: '2025-06-01', blank: true }]);
  });
});

describe('recent statements', () => {
  it('reads the import time', () => {
    expect(importedText('2025-05-05T14:03:27')).toBe('05.05.2025 14:03');
    expect(importedText('2025-05-05')).toBe('05.05.2025');
  });

  it('orders every account\'s statements by import, then by their last day, newest first', () => {
    const a = account({ id: 'a', statements: [statement('2025-01-01', '2025-01-31'), statement('2025-02-01', '2025-02-28')] });
    const b = account({ id: 'b', statements: [statement('2025-03-01', '2025-03-31', { imported: '2025-05-06T09:00:00' }), statement('2025-01-01', '2025-01-15')] });
    expect(recentStatements([a, b]).map((r) => `${r.account.id} ${r.statement.to}`)).toEqual([
      'b 2025-03-31', 'a 2025-02-28', 'a 2025-01-31', 'b 2025-01-15',
    ]);
  });
});
