// Accounts found in the bank that the books do not hold: each becomes an account with its
// first statement for the chosen period.
import { useState } from 'preact/hooks';
import { api } from '../client';
import type { BankAccount, ImportReply } from '../client/records';
import { Badge } from '../components/badges';
import { Button } from '../components/Button';
import { Input } from '../components/controls';
import { DayField } from '../components/DayField';
import { SegmentedControl } from '../components/SegmentedControl';
import { Tooltip } from '../components/tooltip';
import { errorReply, isNewContract, replyBadge, replyText } from './replies';
import { firstStatementStart, kindCaption, periodMismatchText, type PeriodChoice } from './texts';

export interface NewBankAccountListProps {
  bank: string;
  accounts: ReadonlyArray<BankAccount>;
  today: string;
  onImported: () => void;
  onAdded: (accountId: string) => void;
}

export function NewBankAccountList(props: NewBankAccountListProps) {
  if (props.accounts.length === 0) return null;
  return (
    <div class="new-bank-accounts">
      {props.accounts.map((a) => <NewBankAccountRow key={a.id} {...props} account={a} />)}
    </div>
  );
}

const choices = [
  { value: 'year' as const, label: 'с начала года' },
  { value: 'twelve' as const, label: 'за 12 месяцев' },
  { value: 'date' as const, label: 'с даты' },
];

export const accountDescription = (a: BankAccount): string => `${kindCaption(a.kind)} · ${a.currency || '—'} · …${a.id.slice(-4)}`;

function NewBankAccountRow({ bank, account: a, today, onImported, onAdded }: NewBankAccountListProps & { account: BankAccount }) {
  const [name, setName] = useState(a.name);
  const [choice, setChoice] = useState<PeriodChoice>('year');
  const [date, setDate] = useState(`${today.slice(0, 4)}-01-01`);
  const [busy, setBusy] = useState(false);
  const [shown, setShown] = useState<ImportReply | null>(null);
  const [pending, setPending] = useState<ImportReply | null>(null);
  const [declined, setDeclined] = useState(false);
  const [mismatch, setMismatch] = useState<string | undefined>(undefined);
  const done = shown?.ok === true;
  const trimmed = name.trim();
  const from = firstStatementStart(choice, date, today);

  const succeeded = (reply: ImportReply) => {
    setShown(reply);
    if (reply.ok) {
      onImported();
      onAdded(a.id);
    }
  };
  const adopt = async (fetched: ImportReply) => {
    try {
      const answer = await api.adoptPdf(fetched.inbox!, null, trimmed);
      if (answer.ok) {
        setPending(null);
        succeeded(answer);
      } else {
        setPending(fetched);
        setShown(answer);
      }
    } catch (e) {
      setPending(fetched);
      setShown(errorReply(fetched.file, e));
    }
  };
  const add = async () => {
    setBusy(true);
    setShown(null);
    setPending(null);
    setDeclined(false);
    setMismatch(undefined);
    try {
      const reply = await api.bankFetchAccount(bank, a, from);
      if (isNewContract(reply)) {
        setMismatch(periodMismatchText([from, today], [reply.unknown!.period_from, reply.unknown!.period_to]));
        await adopt(reply);
      } else {
        succeeded(reply);
      }
    } catch (e) {
      setShown(errorReply(a.name, e));
    } finally {
      setBusy(false);
    }
  };
  const retryAdopt = async () => {
    if (!pending) return;
    setBusy(true);
    try {
      await adopt(pending);
    } finally {
      setBusy(false);
    }
  };

  const badge = shown && !pending ? replyBadge(shown) : null;
  return (
    <div class="new-bank-account">
      <div class="new-bank-account-head">
        {done ? <span class="new-bank-account-name">{trimmed}</span> : (
          <Input aria-label="Название счёта" class="new-bank-account-input" value={name} disabled={busy} onInput={(e) => setName(e.currentTarget.value)} />
        )}
        <span class="new-bank-account-meta">{accountDescription(a)}</span>
      </div>
      {!done && !pending && (
        <div class="new-bank-account-period">
          <SegmentedControl label="Период выписки" value={choice} choices={choices} onChange={setChoice} />
          {choice === 'date' && (
            <DayField mode="form" aria-label="С даты" class="new-bank-account-date" value={date} max={today} onDay={(d) => setDate(d ?? '')} />
          )}
          <Tooltip title="Добавить и получить выписку" text="Закажет выписку за выбранный период, заведёт счёт с этим названием и загрузит её.">
            <Button variant="primary" size="sm" disabled={busy || trimmed === '' || from === ''} onClick={() => void add()}>
              {busy ? 'Получаю…' : 'Добавить и получить выписку'}
            </Button>
          </Tooltip>
        </div>
      )}
      {shown && !declined && (
        <div class="new-bank-account-result">
          <span class={shown.ok ? 'new-bank-account-text' : 'new-bank-account-text new-bank-account-failed'}>
            {pending ? `Выписка получена, счёт не заведён: ${shown.message}` : replyText(shown)}
          </span>
          {mismatch !== undefined && <span class="new-bank-account-mismatch">{`· ${mismatch}`}</span>}
          {pending ? (
            <>
              <Button variant="primary" size="sm" disabled={busy || trimmed === ''} onClick={() => void retryAdopt()}>Завести счёт</Button>
              <Tooltip title="Не заводить счёт" text="Счёт не появится в Корвелине, файл выписки останется во входящих. Добавить счёт можно позже.">
                <Button
                  variant="ghost"
                  size="sm"
                  disabled={busy}
                  onClick={() => {
                    setDeclined(true);
                    setPending(null);
                    setShown(null);
                  }}
                >
                  Не заводить счёт
                </Button>
              </Tooltip>
            </>
          ) : badge && <Badge tone={badge.tone}>{badge.word}</Badge>}
        </div>
      )}
      {declined && <p class="new-bank-account-text">Счёт не заведён — выписка осталась во входящих</p>}
    </div>
  );
}
