import { cloneElement, type ComponentChildren, type VNode } from 'preact';
import { useId } from 'preact/hooks';
import { Hint } from './tooltip';

export interface FieldProps {
  label: ComponentChildren;
  hint?: ComponentChildren;
  children: VNode<{ id?: string }>;
}

// A label above one control. With a hint the label is tied to the control by id, so the
// hint's button is not part of the label.
export function Field({ label, hint, children }: FieldProps) {
  const made = useId();
  if (hint === undefined || hint === null) {
    return (
      <label class="field">
        <span class="field-label">{label}</span>
        {children}
      </label>
    );
  }
  const id = children.props.id ?? made;
  return (
    <div class="field">
      <span class="field-label">
        <label for={id}>{label}</label>
        <Hint title={typeof label === 'string' ? label : 'Пояснение'} text={hint} />
      </span>
      {cloneElement(children, { id })}
    </div>
  );
}
