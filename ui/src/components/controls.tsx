// One-line inputs and drop-down lists with the common look.
import type { JSX, Ref } from 'preact';
import { cx } from './cx';

export function Input({ class: cls, type = 'text', inputRef, ...rest }: JSX.InputHTMLAttributes<HTMLInputElement> & {
  inputRef?: Ref<HTMLInputElement>;
}) {
  return <input ref={inputRef} type={type} class={cx('input', cls)} {...rest} />;
}

export function Select({ class: cls, selectRef, ...rest }: JSX.SelectHTMLAttributes<HTMLSelectElement> & {
  selectRef?: Ref<HTMLSelectElement>;
}) {
  return <select ref={selectRef} class={cx('input select', cls)} {...rest} />;
}
