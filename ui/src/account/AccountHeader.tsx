// The account's name, balance and freshness, and what can be done with the account.
import { api } from '../client/api';
import { useBooks } from '../client/books';
import type { AccountRow } from '../client/records';
import { Badge } from '../components/badges';
import { Button } from '../components/Button';
import { Icon } from '../components/icons';
import { InlineEdit } from '../components/InlineEdit';
import { usePrivate } from '../components/privacy';
import { Tooltip } from '../components/tooltip';
import { dayMonth } from '../format/days';
import { approxRub } from '../format/money';
import { Money } from '../format/MoneyAmount';
import { uncheckedWord } from '../statements/UncheckedMark';
import { accountStatus, archiveRefusal, printedClosing, printedClosingHint } from './accountStatus';

export interface AccountHeaderProps {
  account: AccountRow;
  onEnterBalance: () => void;
  onArchive: (archived: boolean) => void;
  // Some days of the account stand on a statement nothing could check.
  unchecked?: boolean;
}

const uncheckedBalanceHint =
  'Часть дней счёта стоит на выписке, которую нечем было сверить: остаток может быть неверен. Введите остатки у выписки во вкладке «Выписки».';

const archiveHint = 'Скрыть из списка; операции остаются в отчётах и ленте.';
const enterHint = 'Остаток из приложения банка на конец дня — от него считаются остатки по операциям выписок.';

// Whether the balance gives way to the bar that asks for one.
export function asksForBalance(account: AccountRow): boolean {
  return account.balance === null && !account.archived && printedClosing(account) === null;
}

function Freshness({ account, today }: { account: AccountRow; today: string }) {
  const word = account.stale ? 'устарел' : 'актуален';
  const status = accountStatus(account, today);
  const notes = [
    ...(account.as_of !== null ? [`на ${dayMonth(account.as_of, today)}`] : []),
    ...(account.has_snapshot ? ['есть введённые остатки'] : []),
  ];
  return (
    <div class="account-freshness">
      <Tooltip title={word} text={status.label}>
        <Badge tone={status.tone}>{word}</Badge>
      </Tooltip>
      {notes.length > 0 && <span class="account-freshness-note">{notes.join(' · ')}</span>}
    </div>
  );
}

function Balance({ account, today, unchecked }: { account: AccountRow; today: string; unchecked: boolean }) {
  const printed = printedClosing(account);
  return (
    <div class="account-balance-block">
      <div class="account-balance">
        {printed !== null ? (
          <Tooltip title="Остаток не сверен" text={printedClosingHint}>
            <span class="account-balance-printed" tabIndex={0}>
              {'остаток по выписке '}<Money amount={printed.amount} currency={account.currency} />{' · не сверен'}
            </span>
          </Tooltip>
        ) : account.balance === null ? (
          <span class="account-balance-unknown">Остаток неизвестен</span>
        ) : (
          <Money amount={account.balance} currency={account.currency} />
        )}
        {account.balance !== null && account.currency !== 'RUB' && account.balance_rub !== null && (
          <span class="account-balance-rub num">{approxRub(account.balance_rub)}</span>
        )}
        {unchecked && printed === null && (
          <Tooltip title="Остаток не сверен" text={uncheckedBalanceHint}>
            <span class="account-unchecked" tabIndex={0}><Badge tone="warning">{uncheckedWord}</Badge></span>
          </Tooltip>
        )}
      </div>
      {/* A printed closing says itself that it is not checked: no freshness beside it. */}
      {!account.archived && printed === null && <Freshness account={account} today={today} />}
    </div>
  );
}

function ArchiveButton({ account, onArchive }: { account: AccountRow; onArchive: (archived: boolean) => void }) {
  const hidden = usePrivate();
  if (account.archived) {
    return <Button variant="ghost" onClick={() => onArchive(false)}>Вернуть из архива</Button>;
  }
  const refusal = archiveRefusal(account);
  const said = archiveRefusal(account, hidden);
  const button = (
    <Button variant="ghost" disabled={refusal !== null} onClick={() => onArchive(true)}>В архив</Button>
  );
  return (
    <Tooltip title="В архив" text={refusal ?? archiveHint} side="bottom">
      {refusal === null ? button : (
        // A disabled button takes no focus: its holder does, so the reason can be read.
        <span class="account-archive-holder" tabIndex={0} role="note" aria-label={`В архив нельзя. ${said}`}>
          {button}
        </span>
      )}
    </Tooltip>
  );
}

export function AccountHeader({ account, onEnterBalance, onArchive, unchecked = false }: AccountHeaderProps) {
  const { today, changed } = useBooks();
  const bar = asksForBalance(account);
  const rename = async (name: string) => {
    await api.editRegistry({ op: 'rename_account', folder: account.id, name });
    changed();
  };
  return (
    <header class="account-header">
      <div class="account-header-top">
        <div class="account-titles">
          <div class="account-meta">
            <span>{`${account.bank_name} · ${account.kind} · ${account.currency}`}</span>
            {account.archived && <Badge>в архиве</Badge>}
          </div>
          <h1 class="page-title account-name">
            <InlineEdit value={account.name} label="Переименовать счёт" onSave={rename} />
          </h1>
        </div>
        <div class="page-actions">
          <ArchiveButton account={account} onArchive={onArchive} />
          {!account.archived && !bar && (
            <Tooltip title="Ввести остаток" text={enterHint} side="bottom">
              <Button onClick={onEnterBalance}>Ввести остаток</Button>
            </Tooltip>
          )}
        </div>
      </div>
      {bar ? (
        <div class="account-warning-bar" role="status">
          <Icon name="triangle-alert" />
          <span class="account-warning-text">В выписках этого банка нет остатка — введите его по приложению банка</span>
          <Button variant="primary" size="sm" onClick={onEnterBalance}>Ввести остаток</Button>
        </div>
      ) : (
        <Balance account={account} today={today} unchecked={unchecked} />
      )}
    </header>
  );
}
