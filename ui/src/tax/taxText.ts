// The texts of the tax screen, made from the report's own figures: nothing here adds up money.
import type { SalaryForecast, TaxYearReport } from '../client/records';
import { dayMonth } from '../format/days';
import { approxRub, money, toKopecks } from '../format/money';
import { monthsGenitive, NBSP } from '../format/names';

export const FIRST_TAX_YEAR = 2025;

const monthsPrepositional = [
  'январе', 'феврале', 'марте', 'апреле', 'мае', 'июне',
  'июле', 'августе', 'сентябре', 'октябре', 'ноябре', 'декабре',
] as const;

const monthOf = (day: string) => Number(day.slice(5, 7)) - 1;
export const monthIn = (day: string): string => monthsPrepositional[monthOf(day)] ?? '';
export const monthFrom = (day: string): string => monthsGenitive[monthOf(day)] ?? '';

// From the first year the taxes know to today's, and today's year even before that.
export function taxYears(today: string): number[] {
  const current = Number(today.slice(0, 4));
  if (current < FIRST_TAX_YEAR) return [current];
  return Array.from({ length: current - FIRST_TAX_YEAR + 1 }, (_, i) => FIRST_TAX_YEAR + i);
}

export function rateDayText(asOf: string, today: string): string {
  return asOf.slice(5) === '12-31' ? `на конец ${asOf.slice(0, 4)}` : `на ${dayMonth(asOf, today)}`;
}

export const percent = (rate: number | null | undefined): string => `${rate ?? 0}${NBSP}%`;
export const wholeRub = (amount: string): string => money(amount, 'RUB', { whole: true });

// A row's amount: absent, a bare zero, or roubles with kopecks (whole roubles for a
// figure that is a limit, not money that moved).
export function rowAmount(amount: string | null | undefined, whole = false): string {
  if (amount === null || amount === undefined) return '—';
  if (toKopecks(amount) === 0n) return `0${NBSP}₽`;
  return whole ? wholeRub(amount) : money(amount);
}

export function forecastLead(f: SalaryForecast): { grey: string; rest: string } {
  return { grey: `Если зарплата останется как в ${monthIn(f.sample_month)}`, rest: ` (начислено ${wholeRub(f.monthly_gross)} в месяц):` };
}

export function forecastOutcome(f: SalaryForecast): string {
  if (f.next_rate === null) return `ставка ${percent(f.rate)} — верхняя ступень, до конца года не изменится.`;
  if (f.from_month !== null) {
    return `ставка ${percent(f.next_rate)} — с ${monthFrom(f.from_month)}, выплата станет меньше на ${approxRub(f.payout_drop ?? '0')} в месяц.`;
  }
  return `до конца года ставка останется ${percent(f.rate)}: к 31 декабря начислено ${approxRub(f.year_end_gross)}, ${percent(f.next_rate)} — с ${wholeRub(f.threshold ?? '0')}.`;
}

export function forecastHintText(f: SalaryForecast): string {
  return `Плановых начислений в выписках нет: прогноз считает, что каждый следующий месяц начислят столько же, сколько в ${monthIn(f.sample_month)}. Начисленное восстановлено по сумме на счёт по шкале 13–22 %; работодатель удерживает налог с одной зарплаты, проценты иностранных банков в прогноз не входят. Выплата меньше — за полный месяц по новой ставке; в месяц перехода — частично.`;
}

export interface ExemptUse {
  ratio: number;   // 0…1, only for the bar's width
  percent: number; // whole per cent, 100 only when used up
  full: boolean;
}

// How much of the tax-free amount the Russian interest uses; null without one.
export function exemptUse(report: Pick<TaxYearReport, 'russian_interest' | 'exempt'>): ExemptUse | null {
  if (report.exempt === null) return null;
  const full = toKopecks(report.russian_interest) >= toKopecks(report.exempt);
  if (full) return { ratio: 1, percent: 100, full };
  const ratio = Math.min(1, Math.max(0, Number(report.russian_interest) / Number(report.exempt)));
  return { ratio, percent: Math.min(99, Math.floor(ratio * 100)), full };
}
