// Russian names of months and weekdays, and currency symbols.

export const monthsGenitive = [
  'января', 'февраля', 'марта', 'апреля', 'мая', 'июня',
  'июля', 'августа', 'сентября', 'октября', 'ноября', 'декабря',
] as const;

export const monthsNominative = [
  'январь', 'февраль', 'март', 'апрель', 'май', 'июнь',
  'июль', 'август', 'сентябрь', 'октябрь', 'ноябрь', 'декабрь',
] as const;

export const monthsShort = [
  'янв', 'фев', 'мар', 'апр', 'май', 'июн',
  'июл', 'авг', 'сен', 'окт', 'ноя', 'дек',
] as const;

// Sunday first, as Date.getDay counts.
export const weekdays = [
  'воскресенье', 'понедельник', 'вторник', 'среда', 'четверг', 'пятница', 'суббота',
] as const;

const symbols: Readonly<Record<string, string>> = {
  RUB: '₽', USD: '$', EUR: '€', CNY: '¥', KZT: '₸', TRY: '₺', GBP: '£', AED: 'AED',
};

export function currencySymbol(code: string): string {
  return Object.hasOwn(symbols, code) ? symbols[code]! : code;
}

export const NBSP = '\u00a0';
export const MINUS = '\u2212';
