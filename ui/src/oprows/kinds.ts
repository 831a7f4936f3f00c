// What kind of movement an operation is, in words, icons and colours.
import type { IconName } from '../components/icons';
import type { OpRow, OpsTotals } from '../client/records';
import { toKopecks } from '../format/money';

export const groupLabels: Readonly<Record<string, string>> = {
  'поступление': 'Поступление',
  'трата': 'Трата',
  'перевод': 'Свой перевод',
  'конвертация': 'Конвертация',
  'внутри': 'Внутри счёта',
  'вне итогов': 'Вне итогов',
  'без пары': 'Свой перевод без пары',
};

export const groupHints: Readonly<Record<string, string>> = {
  'перевод': 'Между своими счетами: в траты и поступления не входит.',
  'конвертация': 'Покупка и продажа валюты между своими счетами — движение своих денег: не трата и не доход.',
  'внутри': 'Автоперевод банка между текущим счётом и вкладом.',
  'вне итогов': 'Продажа имущества, инвестиции — не доход и не трата.',
  'без пары': 'Свой перевод, второй стороны в базе нет — не трата.',
};

export function groupLabel(group: string): string {
  return Object.hasOwn(groupLabels, group) ? groupLabels[group]! : group;
}

// Neutral operations move the user's own money and stay out of income and spending.
export function isNeutral(group: string): boolean {
  return group !== 'поступление' && group !== 'трата';
}

export function isIncoming(op: Pick<OpRow, 'amount'>): boolean {
  return toKopecks(op.amount) > 0n;
}

export type OpKindName = 'salary' | 'income' | 'spending' | 'refund' | 'cancel' | 'own' | 'unmatched';
export type OpTone = 'good' | 'critical' | 'warning' | 'muted' | 'neutral';

export interface OpKind {
  kind: OpKindName;
  caption: string;
  icon: IconName;
  tone: OpTone;
}

const ownIcons: Readonly<Record<string, IconName>> = {
  'перевод': 'arrows-left-right',
  'конвертация': 'arrows-circle',
  'внутри': 'circle-dot',
  'вне итогов': 'bank',
};

export function opKind(op: Pick<OpRow, 'mark' | 'group' | 'category_code'>): OpKind {
  if (op.mark === 'cancel') return { kind: 'cancel', caption: 'Отменена', icon: 'ban', tone: 'muted' };
  if (op.mark === 'refund') return { kind: 'refund', caption: 'Возврат', icon: 'undo', tone: 'warning' };
  if (op.group === 'поступление') {
    return op.category_code === 'salary'
      ? { kind: 'salary', caption: 'От работодателя', icon: 'briefcase', tone: 'good' }
      : { kind: 'income', caption: 'Поступление', icon: 'arrow-down-left', tone: 'good' };
  }
  if (op.group === 'трата') return { kind: 'spending', caption: 'Трата', icon: 'arrow-up-right', tone: 'critical' };
  if (op.group === 'без пары') {
    return { kind: 'unmatched', caption: 'Свой перевод без пары', icon: 'triangle-alert', tone: 'warning' };
  }
  return { kind: 'own', caption: groupLabel(op.group), icon: ownIcons[op.group] ?? 'arrows-left-right', tone: 'neutral' };
}

// A category that a party label stands in for says so.
export function withParty(name: string, byParty: boolean): string {
  return byParty ? `${name} · по стороне` : name;
}

export function emptyTotals(): OpsTotals {
  return {
    spending_rub: '0.00', income_rub: '0.00', neutral_rub: '0.00',
    spending: 0, income: 0, neutral: 0, approx: false, unpriced: 0,
  };
}
