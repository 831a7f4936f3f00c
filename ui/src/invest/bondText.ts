// Texts of the security panel and the figures of a bond's price path. Money stays exact:
// the path's distance to the purchase cost is counted in kopecks.
import type { PricePoint } from '../client/records';
import { dotDate } from '../format/days';
import { fromKopecks, money, toKopecks } from '../format/money';
import { monthsShort, NBSP } from '../format/names';
import { decimalText } from './investText';

export const opKindLabels: Readonly<Record<string, string>> = {
  BUY: 'покупка',
  SELL: 'продажа',
  COUPON: 'купон',
  BOND_REPAYMENT_FULL: 'погашение',
  BOND_REPAYMENT: 'амортизация',
  DIVIDEND: 'дивиденды',
  BOND_TAX: 'налог с купона',
  DIVIDEND_TAX: 'налог с дивидендов',
  BROKER_FEE: 'комиссия',
};

// A type the table does not know is shown as it came.
export function opKindLabel(kind: string): string {
  return Object.hasOwn(opKindLabels, kind) ? opKindLabels[kind]! : kind;
}

// A count of securities as decimal text: thousands set apart, a decimal comma.
export function quantityText(quantity: string): string {
  const [whole = '', fraction = ''] = quantity.trim().split('.');
  const grouped = money(whole, 'RUB', { whole: true, bare: true });
  return fraction === '' ? grouped : `${grouped},${fraction}`;
}

// The day labels of the path: a long path is marked where a year begins, a short one
// where a month does; the first point has nothing to differ from.
export function pathDayLabel(path: ReadonlyArray<PricePoint>, index: number): string | null {
  if (index === 0) return null;
  const day = path[index]!.day;
  const before = path[index - 1]!.day;
  if (path.length > 30) return day.slice(0, 4) === before.slice(0, 4) ? null : day.slice(0, 4);
  if (day.slice(0, 7) === before.slice(0, 7)) return null;
  return monthsShort[Number(day.slice(5, 7)) - 1] ?? null;
}

// How far a point stands from the purchase cost, exactly.
export function aboveCost(value: string, cost: string): string {
  return fromKopecks(toKopecks(value) - toKopecks(cost));
}

// The first day the path reaches the purchase cost, if it does.
export function costReachedOn(path: ReadonlyArray<PricePoint>, cost: string): string | null {
  const target = toKopecks(cost);
  return path.find((p) => toKopecks(p.value) >= target)?.day ?? null;
}

export function pathCaption(path: ReadonlyArray<PricePoint>, cost: string | null, currency: string): string {
  if (cost === null) return 'Путь к номиналу';
  const shown = money(cost, currency, { whole: true });
  const day = costReachedOn(path, cost);
  return day === null ? `Цена покупки — ${shown}` : `Цена покупки (${shown}) — примерно к ${dotDate(day)}`;
}

// Macaulay duration in years.
export function durationText(years: number | null): string {
  if (years === null || !Number.isFinite(years)) return '—';
  return `${decimalText(years, 2)}${NBSP}г.`;
}
