// The few texts and sums the overview makes itself from the overview record.
import type { AccountRow, CurrencyTotal, PeriodSummary } from '../client/records';
import { dayMonth, dotDate } from '../format/days';
import { fromKopecks, money, sumMoney, toKopecks } from '../format/money';
import { NBSP } from '../format/names';

export const LATEST_COUNT = 8;

export const balanceDateHint =
  'Сумма последних известных остатков счетов: у каждого — на день его последней выписки или введённого остатка.';

export const ratesHint =
  'Официальные курсы Центрального банка России (www.cbr.ru) пересчитывают валюту в рубли. Курс покупки не годится — у банка спред.';

// The days the capital's balances stand on, as one caption.
export function balanceDateText(accounts: ReadonlyArray<AccountRow>, today: string): string | null {
  const days = accounts
    .filter((a) => !a.archived && a.balance !== null && a.as_of !== null)
    .map((a) => a.as_of!)
    .sort();
  const first = days[0];
  const last = days.at(-1);
  if (first === undefined || last === undefined) return null;
  if (first === last) return `на ${dayMonth(last, today)}`;
  if (first.slice(0, 7) === last.slice(0, 7)) return `на ${Number(first.slice(8, 10))}–${dayMonth(last, today)}`;
  return `на ${dayMonth(first, today)} – ${dayMonth(last, today)}`;
}

export function unbalancedText(accounts: ReadonlyArray<AccountRow>): string | null {
  const count = accounts.filter((a) => !a.archived && a.balance === null).length;
  if (count === 0) return null;
  if (count === 1) return 'не учтён 1 счёт без остатка — введите его остаток';
  return `не учтены счета без остатка (${count}) — введите их остатки`;
}

export function missingRatesText(byCurrency: ReadonlyArray<CurrencyTotal>): string | null {
  const codes = byCurrency.filter((c) => c.rub === null).map((c) => c.currency);
  return codes.length === 0 ? null : `без ${codes.join(', ')}: нет курса ЦБ`;
}

// A decimal text rounded half up to `places`, without trailing zeros.
function roundedDecimal(text: string, places: number): string {
  const [whole = '0', fraction = ''] = text.trim().split('.');
  const scaled = BigInt(whole + fraction.slice(0, places).padEnd(places, '0'));
  const up = Number(fraction.charAt(places) || '0') >= 5 ? 1n : 0n;
  const digits = (scaled + up).toString().padStart(places + 1, '0');
  const head = digits.slice(0, digits.length - places);
  const tail = digits.slice(digits.length - places).replace(/0+$/, '');
  const grouped = head.replace(/\B(?=(\d{3})+$)/g, NBSP);
  return tail ? `${grouped},${tail}` : grouped;
}

// A central-bank rate: four decimals below 10 roubles, two from 10 on.
export function rateText(rate: string): string {
  const places = Number(rate) < 10 ? 4 : 2;
  return `${roundedDecimal(rate, places)}${NBSP}₽`;
}

export function ratesLine(rates: Readonly<Record<string, string>>, ratesDay: string | null, today: string): string | null {
  const entries = Object.entries(rates);
  if (entries.length === 0) return null;
  const day = ratesDay !== null && ratesDay !== today ? ` на ${dotDate(ratesDay).slice(0, 5)}` : '';
  return `Курсы ЦБ${day}: ${entries.map(([code, rate]) => `${code} ${rateText(rate)}`).join(' · ')}`;
}

export interface PeriodFigures {
  salary: string;
  otherIncome: string;
  difference: string;
}

// Exact to the kopeck: the salary part of income, the rest, and income minus spending.
export function periodFigures(period: Pick<PeriodSummary, 'income_rub' | 'spending_rub' | 'income'>): PeriodFigures {
  const salary = sumMoney(period.income.filter((c) => c.code === 'salary').map((c) => c.rub));
  const income = toKopecks(period.income_rub);
  return {
    salary,
    otherIncome: fromKopecks(income - toKopecks(salary)),
    difference: fromKopecks(income - toKopecks(period.spending_rub)),
  };
}

const whole = (amount: string, sign = false) => money(amount, 'RUB', { whole: true, sign });

export function incomeNote(f: PeriodFigures): string {
  return `зарплата ${whole(f.salary)} · прочие ${whole(f.otherIncome)}`;
}

export function differenceText(f: PeriodFigures): string {
  return whole(f.difference, true);
}

export function differenceNote(f: PeriodFigures): string {
  return toKopecks(f.difference) < 0n ? 'потрачено больше, чем пришло' : 'не потрачено';
}
