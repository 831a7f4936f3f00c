import { Select } from '../components/controls';

export type Incoming = 'income' | 'refund';

const captions: Readonly<Record<'short' | 'long', Record<Incoming, string>>> = {
  short: { income: 'доход', refund: 'возврат — уменьшают траты' },
  long: { income: 'входящие — доход', refund: 'входящие — возврат' },
};

// What the incoming money of a party counts as.
export function IncomingSelect({ value, onChange, long = false, class: cls }: {
  value: Incoming;
  onChange: (value: Incoming) => void;
  long?: boolean;
  class?: string;
}) {
  const texts = captions[long ? 'long' : 'short'];
  return (
    <Select
      class={cls}
      aria-label="Входящие от стороны"
      title="Возврат — входящие от стороны уменьшают траты на неё, а не считаются доходом"
      value={value}
      onChange={(e) => onChange(e.currentTarget.value === 'refund' ? 'refund' : 'income')}
    >
      <option value="income">{texts.income}</option>
      <option value="refund">{texts.refund}</option>
    </Select>
  );
}
