// What the dot beside an account says, and why an account may not go to the archive.
import type { Tone } from '../components/badges';
import type { AccountRow } from '../client/records';
import { dayMonth } from '../format/days';
import { money } from '../format/money';

export interface AccountStatus {
  tone: Tone;
  hollow: boolean;
  label: string;
}

// The closing the newest statement printed when nothing could check it (an OFX month with
// no month before it): the account has no balance to count, yet the bank's figure is known.
export function printedClosing(account: AccountRow): { amount: string; day: string } | null {
  // An answer kept from before these fields (a test's old picture) has neither.
  if (account.balance !== null || !account.printed_closing || !account.printed_on) return null;
  return { amount: account.printed_closing, day: account.printed_on };
}

export const printedClosingHint = 'Остаток напечатан в выписке, но сверить его нечем — введите остатки выписки в разделе «Выписки» или текущий остаток';

export function accountStatus(account: AccountRow, today: string): AccountStatus {
  if (account.archived) return { tone: 'neutral', hollow: false, label: 'В архиве: скрыт, но считается в капитале' };
  const printed = printedClosing(account);
  if (printed !== null) {
    return { tone: 'warning', hollow: false, label: `Остаток по выписке на ${dayMonth(printed.day, today)} не сверен` };
  }
  if (account.balance === null) {
    return { tone: 'critical', hollow: true, label: 'Остатка нет — в выписках его нет, введите текущий' };
  }
  const day = dayMonth(account.as_of ?? account.data_to, today);
  if (account.stale) return { tone: 'warning', hollow: false, label: `Остаток на ${day} — выписки старше двух недель` };
  if (account.as_of === today) return { tone: 'good', hollow: false, label: 'Остаток на сегодня' };
  return { tone: 'good', hollow: false, label: `Остаток на ${day}` };
}

// `hidden`: the refusal as said in private mode, without the balance.
export function archiveRefusal(account: AccountRow | null | undefined, hidden = false): string | null {
  if (!account || account.archived) return null;
  if (account.balance === null) {
    return 'В архив убирается только пустой счёт. Остаток этого счёта неизвестен — введите остаток 0 на день закрытия, затем архивируйте.';
  }
  if (Number(account.balance) === 0) return null;
  const left = hidden ? 'остаток' : money(account.balance, account.currency);
  return `В архив убирается только пустой счёт, а на нём сейчас ${left}. Переведите остаток на другой счёт — когда в выписке будет ноль, счёт можно убрать.`;
}
