import type { ComponentChildren, JSX, Ref } from 'preact';
import { forwardRef } from 'preact/compat';
import { cx } from './cx';
import { Icon, type IconName } from './icons';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger';
export type ButtonSize = 'sm' | 'md' | 'icon';

export type ButtonProps = Omit<JSX.HTMLAttributes<HTMLButtonElement>, 'icon' | 'size'> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  icon?: IconName;
  disabled?: boolean;
  type?: 'button' | 'submit';
  children?: ComponentChildren;
};

export function buttonClass(variant: ButtonVariant, size: ButtonSize, extra?: unknown): string {
  return cx('btn', `btn-${variant}`, `btn-${size}`, extra);
}

export const Button = forwardRef(function Button(
  { variant = 'secondary', size = 'md', icon, type = 'button', class: cls, children, ...rest }: ButtonProps,
  ref: Ref<HTMLButtonElement>,
) {
  return (
    <button ref={ref} type={type} class={buttonClass(variant, size, cls)} {...rest}>
      {icon && <Icon name={icon} />}
      {children}
    </button>
  );
});

export function LinkButton({ class: cls, type = 'button', ...rest }: JSX.HTMLAttributes<HTMLButtonElement> & { type?: 'button' | 'submit' }) {
  return <button type={type} class={cx('link-button', cls)} {...rest} />;
}
