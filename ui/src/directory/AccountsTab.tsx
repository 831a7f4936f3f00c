import type { AccountRow, DirectoryAccount, Edit } from '../client/records';
import { Badge } from '../components/badges';
import { Button } from '../components/Button';
import { cx } from '../components/cx';
import { InlineEdit } from '../components/InlineEdit';
import { EmptyState } from '../components/layout';
import { Hint } from '../components/tooltip';
import { CountOf } from '../format/Count';
import { dotDate } from '../format/days';
import { nouns } from '../format/numbers';
import { archiveRefusal } from '../account/accountStatus';
import { AliasChips } from './AliasChips';
import { RefusedButton } from './RefusedButton';
import { ofName } from './text';
import type { SendEdit } from './useDirectory';
import { Roving } from '../components/rovingList';

const archiveHint = 'Только пустой счёт (остаток 0): он скрыт из списка, а его операции остаются в отчётах.';

export interface AccountsTabProps {
  accounts: ReadonlyArray<DirectoryAccount>;
  // The overview's row of the same account, which says whether it may be archived.
  overviewRow: (id: string) => AccountRow | undefined;
  edit: SendEdit;
  run: (edit: Edit, detail?: string) => void;
  onStart: () => void;
}

// Banks in the order they first occur; each bank's unarchived accounts first.
export function byBank(accounts: ReadonlyArray<DirectoryAccount>): Array<{ bank: string; accounts: DirectoryAccount[] }> {
  const banks: Array<{ bank: string; accounts: DirectoryAccount[] }> = [];
  for (const a of accounts) {
    let group = banks.find((b) => b.bank === a.bank_name);
    if (!group) banks.push((group = { bank: a.bank_name, accounts: [] }));
    group.accounts.push(a);
  }
  for (const b of banks) b.accounts = [...b.accounts.filter((a) => !a.archived), ...b.accounts.filter((a) => a.archived)];
  return banks;
}

export function AccountsTab({ accounts, overviewRow, edit, run, onStart }: AccountsTabProps) {
  if (accounts.length === 0) {
    return (
      <EmptyState
        title="Счетов пока нет"
        text="Счёт заводится из выписки — загрузите первые выписки."
        action={<Button variant="primary" onClick={onStart}>Начало работы</Button>}
      />
    );
  }
  return (
    <div class="directory-tab">
      <p class="directory-lead">
        Новый счёт заводится из загруженной выписки
        <Hint
          title="Новые счета и архив"
          text="Загрузите выписку в «Выписках» — окно спросит, новый это счёт или продолжение существующего. Счёт в архив — только пустой счёт (остаток 0): он скрыт из списка, а его операции остаются в отчётах."
        />
      </p>
      <Roving shape="grid" class="directory-stack">
      {byBank(accounts).map((b) => (
        <section key={b.bank} class="directory-section">
          <h2 class="directory-section-title">{b.bank}</h2>
          {b.accounts.map((a) => (
            <AccountCard
              key={a.folder}
              account={a}
              refusal={archiveRefusal(overviewRow(a.folder))}
              privateRefusal={archiveRefusal(overviewRow(a.folder), true)}
              edit={edit}
              run={run}
            />
          ))}
        </section>
      ))}
      </Roving>
    </div>
  );
}

function AccountCard({ account, refusal, privateRefusal, edit, run }: {
  account: DirectoryAccount;
  refusal: string | null;
  privateRefusal: string | null;
  edit: SendEdit;
  run: (edit: Edit, detail?: string) => void;
}) {
  const folder = account.folder;
  return (
    <div class={cx('card directory-account', account.archived && 'directory-archived')} data-account={folder} data-list-row>
      <div class="directory-account-head">
        <span class="directory-account-name">
          <InlineEdit value={account.name} label="Переименовать счёт" onSave={(name) => edit({ op: 'rename_account', folder, name })} />
          {account.archived && <Badge>в архиве</Badge>}
        </span>
        {account.archived ? (
          <Button size="sm" icon="archive-restore" onClick={() => run({ op: 'set_archived', folder, archived: false })}>
            {' Вернуть'}
          </Button>
        ) : (
          <RefusedButton
            size="sm"
            icon="archive"
            title="В архив"
            hint={archiveHint}
            refusal={refusal}
            privateRefusal={privateRefusal}
            refusedName="В архив нельзя."
            onClick={() => run({ op: 'set_archived', folder, archived: true })}
          >
            {' В архив'}
          </RefusedButton>
        )}
      </div>
      {account.contracts.map((c) => (
        <div key={c.number} class="directory-contract">
          <div class="directory-contract-main">
            <div class="directory-contract-number sensitive">{c.number}</div>
            <div class="directory-dim">
              {c.operations > 0 && c.last_day !== null
                ? <>{`${c.kind} · `}<CountOf n={c.operations} noun={nouns.operation} />{`, по ${dotDate(c.last_day)}`}</>
                : `${c.kind} · операций нет`}
            </div>
          </div>
          <AliasChips
            aliases={c.aliases}
            placeholder="как счёт пишут в других выписках"
            onAdd={(pattern) => edit({ op: 'add_alias', party: null, contract: c.number, pattern })}
            onDelete={(id) => run({ op: 'delete_alias', id }, ofName(account.name))}
          />
        </div>
      ))}
    </div>
  );
}
