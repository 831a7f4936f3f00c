// One bank of the connector: its login state, the plan of the next statements, the last
// run and the accounts found in it.
import { useBooks, type BankEntry } from '../client';
import { NewBankAccountList } from '../bank/NewBankAccountList';
import { useBankConnection } from '../bank/useBankConnection';
import { StatusDot } from '../components/badges';
import { Button } from '../components/Button';
import { ErrorBlock } from '../components/layout';
import { Tooltip } from '../components/tooltip';
import { bankPlanText } from './bankTexts';
import { FetchRunSummary } from './FetchRunSummary';

// `entry` is the row's bank as the page's `banks` listed it.
export function BankRow({ id, entry: listed }: { id: string; entry?: BankEntry }) {
  const books = useBooks();
  const c = useBankConnection(id, books.changed, listed);
  const entry = c.bank;
  if (!entry) return <ErrorBlock error={c.error} />;
  const busy = c.busy !== null;
  return (
    <div class="bank-row" data-bank={id}>
      <div class="bank-row-main">
        <div class="bank-row-titles">
          <div class="bank-row-title">
            {entry.title}
            {entry.state === 'ready' && (
              <span class="bank-row-ready"><StatusDot tone="good" label="вход выполнен" hint={false} />вход выполнен</span>
            )}
          </div>
          <div class="bank-row-plan">
            {entry.state === 'login' ? 'Войдите в окне банка — после входа выписки загрузятся сами' : bankPlanText(entry)}
          </div>
        </div>
        <div class="bank-row-actions">
          {entry.state === 'closed' && (
            <Tooltip
              title={`Войти в ${entry.title}`}
              text="Откроется веб-версия банка — войдите сами. После входа окно скроется, выписки загрузятся и найдутся новые счета."
            >
              <Button variant="primary" size="sm" onClick={() => void c.connect()}>{`Войти в ${entry.title}`}</Button>
            </Tooltip>
          )}
          {entry.state === 'login' && (
            <>
              <Button variant="primary" size="sm" onClick={() => void c.connect()}>Открыть окно входа</Button>
              <Button variant="ghost" size="sm" onClick={() => void c.disconnect()}>Отмена</Button>
            </>
          )}
          {entry.state === 'ready' && (
            <>
              <Tooltip title="Обновить выписки" text="Закажет справки с последнего дня в базе по сегодня и загрузит их.">
                <Button variant="primary" size="sm" disabled={busy || entry.jobs.length === 0} onClick={() => void c.fetch()}>
                  {c.busy === 'fetch' ? 'Загружаю выписки…' : 'Обновить выписки'}
                </Button>
              </Tooltip>
              <Tooltip title="Найти новые счета" text="Сверит счета в банке с Корвелином и покажет те, которых в нём ещё нет.">
                <Button variant="ghost" size="sm" disabled={busy} onClick={() => void c.find()}>
                  {c.busy === 'find' ? 'Ищу счета…' : 'Найти новые счета'}
                </Button>
              </Tooltip>
              <Tooltip title="Отключить" text="Закроет окно банка. Чтобы снова получить выписки, войдите ещё раз.">
                <Button variant="ghost" size="sm" onClick={() => void c.disconnect()}>Отключить</Button>
              </Tooltip>
            </>
          )}
        </div>
      </div>
      {entry.skipped.map((s) => <p key={s} class="bank-row-skipped">{s}</p>)}
      <ErrorBlock error={c.error} />
      {c.run && <FetchRunSummary run={c.run} noNewAccounts={c.found?.length === 0} onRetry={() => void c.fetch()} />}
      {!c.run && c.found?.length === 0 && <p class="bank-row-note">Новых счетов в банке нет</p>}
      {c.found && c.found.length > 0 && (
        <>
          <p class="bank-row-note">
            {c.left.length > 0
              ? `Новые счета в банке: ${c.left.length} — у каждого выберите период первой выписки`
              : 'Найденные счета добавлены в Корвелин'}
          </p>
          <NewBankAccountList bank={id} accounts={c.found} today={books.today} onImported={books.changed} onAdded={c.markAdded} />
        </>
      )}
    </div>
  );
}
