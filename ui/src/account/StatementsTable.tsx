// The account's statements, newest first.
import type { StatementRow } from '../client/records';
import { EmptyText } from '../components/layout';
import { dotDate } from '../format/days';
import { money } from '../format/money';
import { StatementMark } from '../statements/UncheckedMark';

export function StatementsTable({ statements, currency, onChecked }: {
  statements: ReadonlyArray<StatementRow>;
  currency: string;
  // A statement was checked by balances typed at its mark.
  onChecked: () => void;
}) {
  if (statements.length === 0) return <EmptyText>Выписок нет</EmptyText>;
  const shown = [...statements].reverse();
  const amount = (value: string | null) => (value === null ? '—' : money(value, currency));
  return (
    <table class="account-table">
      <thead>
        <tr>
          <th>Период</th>
          <th class="account-table-figure">На начало</th>
          <th class="account-table-figure">На конец</th>
          <th>Файл</th>
          <th>Сверка</th>
        </tr>
      </thead>
      <tbody>
        {shown.map((s) => (
          <tr key={`${s.from}|${s.to}|${s.file}`}>
            <td class="account-table-day">{`${dotDate(s.from)} — ${dotDate(s.to)}`}</td>
            <td class="account-table-figure"><span class="num">{amount(s.opening)}</span></td>
            <td class="account-table-figure"><span class="num">{amount(s.closing)}</span></td>
            <td class="account-table-file">
              {s.name ? <span class="account-file-name" title={s.name}>{s.name}</span> : '—'}
            </td>
            <td class="account-table-check"><StatementMark statement={s} onChecked={onChecked} /></td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
