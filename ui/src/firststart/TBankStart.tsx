// T-Bank on the first start: log in in the bank window, then choose a period for each
// account found there.
import type { ComponentChildren } from 'preact';
import { NewBankAccountList } from '../bank/NewBankAccountList';
import { useBankConnection } from '../bank/useBankConnection';
import { StatusDot } from '../components/badges';
import { Button } from '../components/Button';
import { ErrorBlock } from '../components/layout';

export function TBankStart({ today, onChanged, banner }: { today: string; onChanged: () => void; banner: ComponentChildren }) {
  const c = useBankConnection('t-bank', onChanged);
  const entry = c.bank;
  if (!entry) return <ErrorBlock error={c.error} />;

  let line: string;
  // Fetching the planned statements is no search: the line after it applies then.
  if (c.busy === 'find') line = 'Вход выполнен, ищу счета…';
  else if (c.left.length > 0) line = `Счетов в банке: ${c.left.length} — у каждого выберите период`;
  else if (c.found && c.found.length > 0) line = 'Найденные счета добавлены в Корвелин';
  else if (c.found && c.found.length === 0) line = 'Все счета банка уже есть в Корвелине';
  else line = 'Вход выполнен';

  return (
    <div class="tbank-start">
      {entry.state === 'closed' && (
        <div class="tbank-start-line">
          <Button variant="primary" size="sm" onClick={() => void c.connect()}>{`Войти в ${entry.title}`}</Button>
          <span class="first-start-dim">вход — на сайте банка в отдельном окне, пароль Корвелин не получает</span>
        </div>
      )}
      {entry.state === 'login' && (
        <div class="tbank-start-line">
          <span>Войдите в окне банка — после входа окно скроется, а счета найдутся сами</span>
          <Button variant="primary" size="sm" onClick={() => void c.connect()}>Открыть окно входа</Button>
          <Button variant="ghost" size="sm" onClick={() => void c.disconnect()}>Отмена</Button>
        </div>
      )}
      {entry.state === 'ready' && (
        <div class="tbank-start-line">
          <StatusDot tone="good" label="вход выполнен" />
          <span class="tbank-start-status">{line}</span>
          {c.busy === null && c.found === null && (
            <Button variant="ghost" size="sm" onClick={() => void c.find()}>Найти счета</Button>
          )}
        </div>
      )}
      <ErrorBlock error={c.error} />
      {c.found && c.found.length > 0 && (
        <NewBankAccountList bank={entry.id} accounts={c.found} today={today} onImported={onChanged} onAdded={c.markAdded} />
      )}
      {c.added.size > 0 && banner}
    </div>
  );
}
