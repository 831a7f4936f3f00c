// Days travel as "YYYY-MM-DD" text; these helpers read and write them the Russian way.
import { monthsGenitive, monthsNominative, monthsShort, weekdays } from './names';

// The first day the interface ever asks for.
export const allTimeStart = '2000-01-01';

interface DayParts { year: number; month: number; day: number }

function parts(day: string): DayParts {
  return {
    year: Number(day.slice(0, 4)),
    month: Number(day.slice(5, 7)),
    day: Number(day.slice(8, 10)),
  };
}

function pad(n: number, width: number): string {
  return String(n).padStart(width, '0');
}

function capitalize(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function genitive(month: number): string {
  return monthsGenitive[month - 1] ?? '';
}

function nominative(month: number): string {
  return monthsNominative[month - 1] ?? '';
}

// The local calendar date of a day, without any time zone shift.
export function parseDay(day: string): Date {
  const p = parts(day);
  return new Date(p.year, p.month - 1, p.day);
}

export function isoDay(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

export function todayIso(): string {
  return isoDay(new Date());
}

// Counted in UTC, so a daylight-saving change cannot skip or repeat a day.
export function addDays(day: string, n: number): string {
  const p = parts(day);
  const d = new Date(Date.UTC(p.year, p.month - 1, p.day + n));
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)}`;
}

function weekday(day: string): string {
  const p = parts(day);
  return weekdays[new Date(Date.UTC(p.year, p.month - 1, p.day)).getUTCDay()] ?? '';
}

export function dayMonth(day: string, reference: string = todayIso()): string {
  const p = parts(day);
  const text = `${p.day} ${genitive(p.month)}`;
  return p.year === parts(reference).year ? text : `${text} ${p.year}`;
}

export function dayHeading(day: string, today: string): string {
  if (day === today) return 'Сегодня';
  if (day === addDays(today, -1)) return 'Вчера';
  return `${capitalize(weekday(day))}, ${dayMonth(day, today)}`;
}

export function dotDate(day: string): string {
  return `${day.slice(8, 10)}.${day.slice(5, 7)}.${day.slice(0, 4)}`;
}

// A day typed day first — "05.05.2025", "5.5.2025", "05052025", with dots, slashes, dashes
// or spaces between — or pasted as an ISO day, "2025-05-05", as its ISO text; null when the
// text names no day of the calendar.
export function parseDotDay(text: string): string | null {
  const t = text.trim();
  const iso = /^(\d{4})-(\d{2})-(\d{2})$/.exec(t);
  const m = iso ? [iso[0], iso[3], iso[2], iso[1]] : /^(\d{1,2})[./\- ](\d{1,2})[./\- ](\d{4})$/.exec(t) ?? /^(\d{2})(\d{2})(\d{4})$/.exec(t);
  if (!m) return null;
  const [day, month, year] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (year < 1 || month < 1 || month > 12 || day < 1) return null;
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  const last = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1]!;
  if (day > last) return null;
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

export function monthLabel(day: string, short: boolean): string {
  const p = parts(day);
  return short ? (monthsShort[p.month - 1] ?? '') : `${nominative(p.month)} ${p.year}`;
}

function monthCaptionFits(start: string, end: string): boolean {
  const s = parts(start);
  const e = parts(end);
  return s.day === 1 && s.year === e.year && s.month === e.month;
}

export function periodLabel(start: string, end: string, reference: string): string {
  if (monthCaptionFits(start, end)) {
    const s = parts(start);
    return `${capitalize(nominative(s.month))} ${s.year}`;
  }
  return `${dayMonth(start, reference)} — ${dayMonth(end, reference)}`;
}

export function rangeLabel(start: string, end: string, reference: string): string {
  if (start === end) return dayMonth(start, reference);
  const s = parts(start);
  const e = parts(end);
  if (s.year !== e.year) {
    return `${s.day} ${genitive(s.month)} ${s.year} – ${e.day} ${genitive(e.month)} ${e.year}`;
  }
  const suffix = e.year === parts(reference).year ? '' : ` ${e.year}`;
  if (s.month === e.month) return `${s.day}–${e.day} ${genitive(s.month)}${suffix}`;
  return `${s.day} ${genitive(s.month)} – ${e.day} ${genitive(e.month)}${suffix}`;
}

export interface Period {
  kind: 'month' | 'payout' | 'quarter' | 'year' | 'custom';
  start: string;
  end: string;
}

export function periodCaption(period: Period, today: string): string {
  if (period.kind === 'month' && monthCaptionFits(period.start, period.end)) {
    const s = parts(period.start);
    const year = s.year === parts(today).year ? '' : ` ${s.year}`;
    return `за ${nominative(s.month)}${year}`;
  }
  return `за ${rangeLabel(period.start, period.end, today)}`;
}
