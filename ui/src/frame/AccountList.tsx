// The accounts in the sidebar, grouped by bank, each with the dot of its status.
import { useBooks } from '../client/books';
import type { AccountRow } from '../client/records';
import { Badge, StatusDot } from '../components/badges';
import { FoldGroup, Pause } from '../components/list';
import { useRovingList } from '../components/rovingList';
import { Hint } from '../components/tooltip';
import { approxRub, Money, titleWithCount } from '../format';
import { accountStatus, printedClosing } from '../account/accountStatus';
import { uncheckedWord } from '../statements/UncheckedMark';
import { useNavigation } from '../navigation/navigation';
import { SidebarHeading, SidebarItem } from './SidebarItem';

export function AccountDot({ account, today }: { account: AccountRow; today: string }) {
  const s = accountStatus(account, today);
  return <StatusDot tone={s.tone} hollow={s.hollow} label={s.label} hint={false} />;
}

const legend: ReadonlyArray<{ tone: 'good' | 'warning' | 'critical' | 'neutral'; hollow: boolean; text: string }> = [
  { tone: 'good', hollow: false, text: 'актуален: остаток из свежей выписки' },
  { tone: 'warning', hollow: false, text: 'выписки старше двух недель — остаток мог измениться' },
  { tone: 'critical', hollow: true, text: 'остатка нет — введите текущий на странице счёта' },
  { tone: 'neutral', hollow: false, text: 'в архиве: скрыт, но считается в капитале' },
];

export function DotLegend() {
  return (
    <Hint
      title="Цвет точки у счёта"
      side="right"
      text={
        <div class="dot-legend">
          {legend.map((l) => (
            <div key={l.tone} class="dot-legend-row">
              <StatusDot tone={l.tone} hollow={l.hollow} label={l.text} hint={false} />
              <span>{l.text}</span>
            </div>
          ))}
          <div class="dot-legend-note">Наведите на счёт — дата остатка.</div>
        </div>
      }
    />
  );
}

const uncheckedSidebarHint = 'остаток стоит на выписке, которую нечем было сверить — введите её остатки в разделе «Выписки»';

// The bank's sum for a folded group, in whole roubles: a float is close enough for "≈".
function bankSum(accounts: ReadonlyArray<AccountRow>): string {
  const sum = accounts.reduce((s, a) => s + (a.balance_rub === null ? 0 : Number(a.balance_rub) || 0), 0);
  return approxRub(sum.toFixed(2));
}

function AccountItem({ account, today }: { account: AccountRow; today: string }) {
  const { route, navigate } = useNavigation();
  const status = accountStatus(account, today).label;
  // A closing printed but not checked stands in its place, marked «не сверено» beside it.
  const shown = account.balance ?? printedClosing(account)?.amount ?? null;
  const balance = shown === null ? <span class="num">—</span> : <Money amount={shown} currency={account.currency} whole />;
  return (
    <SidebarItem
      // The dot is an image named by the account's status: a word of its own.
      icon={<><AccountDot account={account} today={today} /><Pause /></>}
      label={account.name}
      hint={{ title: account.name, text: account.unchecked ? `${status}; ${uncheckedSidebarHint}` : status }}
      right={account.unchecked ? <span class="sidebar-unchecked">{balance}<Pause /><Badge tone="warning">{uncheckedWord}</Badge></span> : balance}
      current={route.page === 'account' && route.id === account.id}
      onClick={() => navigate({ page: 'account', id: account.id })}
    />
  );
}

export function AccountList() {
  const { overview, today } = useBooks();
  const { route } = useNavigation();
  const items = useRovingList();
  if (!overview) return null;
  const banks = new Map<string, AccountRow[]>();
  const archived: AccountRow[] = [];
  for (const a of overview.accounts) {
    if (a.archived) {
      archived.push(a);
      continue;
    }
    const list = banks.get(a.bank_name) ?? [];
    list.push(a);
    banks.set(a.bank_name, list);
  }
  const archiveOpen = route.page === 'account' && archived.some((a) => a.id === route.id);
  return (
    <section class="account-list" aria-label="Счета" ref={items}>
      <SidebarHeading right={<span class="num">{approxRub(overview.capital_rub)}</span>}>
        Счета <DotLegend />
      </SidebarHeading>
      {[...banks].map(([bank, accounts]) => (
        <FoldGroup key={bank} title={bank} summary={bankSum(accounts)}>
          {accounts.map((a) => <AccountItem key={a.id} account={a} today={today} />)}
        </FoldGroup>
      ))}
      {archived.length > 0 && (
        <FoldGroup title={titleWithCount('Архив', archived.length)} open={archiveOpen}>
          {archived.map((a) => <AccountItem key={a.id} account={a} today={today} />)}
        </FoldGroup>
      )}
    </section>
  );
}
