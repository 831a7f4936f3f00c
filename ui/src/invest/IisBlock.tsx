// One individual investment account of the third type: this year's contributions and
// refund, when its income becomes tax-free, and the account over its full term.
import type { IisAccountRow, IisOutcome } from '../client/records';
import { AutoGrid, Card, CardHeader, KeyFigure } from '../components/layout';
import { dotDate } from '../format/days';
import { money } from '../format/money';
import { Money } from '../format/MoneyAmount';
import { HintLabel } from './HintLabel';
import { contributedShare, exemptFigure, refundNote } from './iis';
import { accountTitle, percentText } from './investText';
import { NumbersInText } from '../format/NumbersInText';

const whole = (amount: string) => money(amount, 'RUB', { whole: true });

export function IisBlock({ row, today }: { row: IisAccountRow; today: string }) {
  const exempt = exemptFigure(row, today);
  return (
    <Card class="invest-iis">
      <CardHeader
        title={
          <HintLabel
            label={`${accountTitle(row.account, 'ИИС-3')} · открыт ${dotDate(row.opened)}`}
            title="Правила ИИС-3"
            hint={`Вычет на взносы — с суммы до 400 000 ₽ в год, общей с ПДС, НПО и страхованием жизни; возвращается НДФЛ с зарплаты по вашей шкале (по начисленной за год ≈ ${whole(row.gross)}, восстановлено по суммам на счёт). Доход ИИС-3 освобождается после минимального срока, до 30 млн ₽. Закрыть раньше — вычеты на взносы придётся вернуть, доход облагается. Правила — на ноябрь 2026, сверяйте с НК при изменениях.`}
          />
        }
      />
      <div class="invest-body">
        <AutoGrid min={180}>
          <KeyFigure label={`Внесено за ${row.year}`} note={`лимит вычета ${whole(row.base)}`}>
            <Money amount={row.contributed} whole />
          </KeyFigure>
          <KeyFigure label="Возврат НДФЛ за год" note={refundNote(row)}>
            <Money amount={row.refund} whole />
          </KeyFigure>
          <KeyFigure label="Доход без налога" note={exempt.note}>
            {exempt.value}
          </KeyFigure>
        </AutoGrid>
        <div class="invest-iis-track" role="presentation">
          <div class="invest-iis-fill" style={{ width: `${(contributedShare(row) * 100).toFixed(2)}%` }} />
        </div>
        {row.full_term !== null ? (
          <>
            <h4 class="invest-subheading">
              <HintLabel
                label={`Весь срок — до ${dotDate(row.full_term.end)}`}
                title="Как считается прогноз"
                hint={`Счёт растёт по доходности к погашению облигаций портфеля (${percentText(row.full_term.rate)}), погашенное вкладывается под ту же доходность — это допущение, ставки будут меняться. Возврат НДФЛ — условно в мае следующего года.`}
              />
            </h4>
            <div class="invest-iis-terms">
              <TermPanel title="Как сейчас — без новых взносов" outcome={row.full_term.as_is} />
              <TermPanel title="Вносить по 400 000 ₽ каждый год" outcome={row.full_term.full} />
            </div>
            <p class="invest-grey invest-iis-early">
              <NumbersInText text={`Закрыть счёт сегодня — вернуть вычеты и налог с дохода: ${whole(row.full_term.early_cost)}`} />
            </p>
          </>
        ) : (
          <p class="invest-grey invest-iis-early">Закрыть раньше срока — вычеты вернуть, доход облагается</p>
        )}
      </div>
    </Card>
  );
}

function TermPanel({ title, outcome }: { title: string; outcome: IisOutcome }) {
  return (
    <div class="invest-iis-term">
      <div class="invest-iis-term-title"><NumbersInText text={title} /></div>
      <div class="invest-iis-term-value num"><Money amount={outcome.value_end} whole /></div>
      <div><NumbersInText text={`внесено ${whole(outcome.contributed)} · вычетами вернётся ${whole(outcome.refunds)}`} /></div>
      <div><NumbersInText text={`доход без налога ${whole(outcome.income)}`} /></div>
      <div>
        <NumbersInText text={`${percentText(outcome.xirr_with)} годовых с вычетом `} />
        <span class="invest-grey"><NumbersInText text={`· без вычета ${percentText(outcome.xirr_without)}`} /></span>
      </div>
    </div>
  );
}
