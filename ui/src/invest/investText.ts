// Texts and small figures of the investments screen and its security panel. Money stays
// text here; numbers are only yields, shares and the like, which arrive as numbers.
import type { Tone } from '../components';
import { toKopecks } from '../format/money';
import { MINUS, monthsNominative, monthsShort, NBSP } from '../format/names';

export const kindLabels: Readonly<Record<string, string>> = {
  bond: 'облигация',
  share: 'акция',
  etf: 'фонд',
  currency: 'валюта',
  futures: 'фьючерс',
};

// A kind the table does not know is shown as it came.
export function kindLabel(kind: string): string {
  return Object.hasOwn(kindLabels, kind) ? kindLabels[kind]! : kind;
}

export const shortMonths = monthsShort;
export const monthNames = monthsNominative;

// The broker's risk level: only "высокий" stands out.
export function riskTone(level: string): Tone {
  return level === 'высокий' ? 'warning' : 'neutral';
}

// A number with a fixed count of places, a decimal comma and the true minus sign.
export function decimalText(value: number, places: number): string {
  const text = Math.abs(value).toFixed(places);
  const zero = /^[0.]*$/.test(text);
  return `${value < 0 && !zero ? MINUS : ''}${text.replace('.', ',')}`;
}

export function percentText(value: number | null | undefined, places = 1): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return '—';
  return `${decimalText(value, places)}${NBSP}%`;
}

// The yield above inflation, both in percent.
export function realYield(ytm: number | null | undefined, inflation: number | null | undefined): number | null {
  if (ytm === null || ytm === undefined || inflation === null || inflation === undefined) return null;
  return ((1 + ytm / 100) / (1 + inflation / 100) - 1) * 100;
}

// "2025-11" reads "ноя 25".
export function monthYearShort(month: string): string {
  return `${shortMonths[Number(month.slice(5, 7)) - 1] ?? ''} ${month.slice(2, 4)}`;
}

// The year is shown on the first bar and wherever a new year begins.
export function monthAxisLabel(month: string, index: number): string {
  if (index === 0 || month.slice(5, 7) === '01') return monthYearShort(month);
  return shortMonths[Number(month.slice(5, 7)) - 1] ?? '';
}

// A broker account's name with its kind, unless one already says the other.
export function accountTitle(name: string, kind: string): string {
  const n = name.trim().toLowerCase();
  const k = kind.trim().toLowerCase();
  if (k === '' || n.startsWith(k)) return name;
  if (k.startsWith(n)) return kind;
  return `${name} · ${kind}`;
}

// Results are good from zero up.
export function resultTone(amount: string): 'good' | 'critical' {
  return toKopecks(amount) >= 0n ? 'good' : 'critical';
}

// Like `resultTone`, with zero set apart.
export function signTone(amount: string): 'good' | 'critical' | 'neutral' {
  const k = toKopecks(amount);
  return k > 0n ? 'good' : k < 0n ? 'critical' : 'neutral';
}
