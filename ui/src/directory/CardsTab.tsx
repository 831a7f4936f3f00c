import { useState } from 'preact/hooks';
import type { CardRow, Edit } from '../client/records';
import { ConfirmButton } from '../components/ConfirmButton';
import { Input } from '../components/controls';
import { InlineEdit } from '../components/InlineEdit';
import { Hint } from '../components/tooltip';
import { AddForm } from './AddForm';
import type { SendEdit } from './useDirectory';
import { Roving } from '../components/rovingList';

export function CardsTab({ cards, edit, run }: { cards: ReadonlyArray<CardRow>; edit: SendEdit; run: (edit: Edit, detail?: string) => void }) {
  const [tail, setTail] = useState('');
  const [holder, setHolder] = useState('');
  const ready = tail.trim() !== '' && holder.trim() !== '';
  return (
    <div class="directory-tab">
      <AddForm
        ready={ready}
        onAdd={() => edit({ op: 'set_card', tail: tail.trim(), holder: holder.trim() })}
        onAdded={() => {
          setTail('');
          setHolder('');
        }}
        hint={
          <Hint
            title="Подписи карт"
            text="В тексте операций карта показывается цифрами и подписью — «карта Жена …1234»; карта не из списка — только цифрами."
          />
        }
      >
        <Input
          class="num directory-card-tail"
          placeholder="4 цифры"
          inputMode="numeric"
          maxLength={4}
          value={tail}
          onInput={(e) => setTail(e.currentTarget.value)}
        />
        <Input
          class="directory-form-name"
          placeholder="Чья карта, например «Жена»"
          value={holder}
          onInput={(e) => setHolder(e.currentTarget.value)}
        />
      </AddForm>
      <Roving shape="grid" class="directory-list">
        {cards.map((c) => (
          <div key={c.tail} class="directory-card" data-card={c.tail} data-list-row>
            <span class="directory-card-number num">{`…${c.tail}`}</span>
            <span class="directory-card-holder">
              <InlineEdit value={c.holder} label="Изменить подпись" onSave={(next) => edit({ op: 'set_card', tail: c.tail, holder: next })}>
                <span class="sensitive">{c.holder}</span>
              </InlineEdit>
            </span>
            <ConfirmButton
              variant="ghost"
              size="icon"
              icon="trash"
              aria-label="Удалить карту"
              title="Удалить карту"
              onConfirm={() => run({ op: 'delete_card', tail: c.tail }, `…${c.tail}`)}
            />
          </div>
        ))}
      </Roving>
    </div>
  );
}
