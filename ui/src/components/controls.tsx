// One-line inputs and drop-down lists with the common look.
import type { JSX, Ref } from 'preact';
import { forwardRef } from 'preact/compat';
import { cx } from './cx';

export const Input = forwardRef(function Input(
  { class: cls, type = 'text', ...rest }: JSX.InputHTMLAttributes<HTMLInputElement>,
  ref: Ref<HTMLInputElement>,
) {
  return <input ref={ref} type={type} class={cx('input', cls)} {...rest} />;
});

export const Select = forwardRef(function Select(
  { class: cls, ...rest }: JSX.SelectHTMLAttributes<HTMLSelectElement>,
  ref: Ref<HTMLSelectElement>,
) {
  return <select ref={ref} class={cx('input select', cls)} {...rest} />;
});
