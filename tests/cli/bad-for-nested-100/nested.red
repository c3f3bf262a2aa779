;assert 1
c0 for 1
c1 for 1
c2 for 1
c3 for 1
c4 for 1
c5 for 1
c6 for 1
c7 for 1
c8 for 1
c9 for 1
c10 for 1
c11 for 1
c12 for 1
c13 for 1
c14 for 1
c15 for 1
c16 for 1
c17 for 1
c18 for 1
c19 for 1
c20 for 1
c21 for 1
c22 for 1
c23 for 1
c24 for 1
c25 for 1
c26 for 1
c27 for 1
c28 for 1
c29 for 1
c30 for 1
c31 for 1
c32 for 1
c33 for 1
c34 for 1
c35 for 1
c36 for 1
c37 for 1
c38 for 1
c39 for 1
c40 for 1
c41 for 1
c42 for 1
c43 for 1
c44 for 1
c45 for 1
c46 for 1
c47 for 1
c48 for 1
c49 for 1
c50 for 1
c51 for 1
c52 for 1
c53 for 1
c54 for 1
c55 for 1
c56 for 1
c57 for 1
c58 for 1
c59 for 1
c60 for 1
c61 for 1
c62 for 1
c63 for 1
c64 for 1
c65 for 1
c66 for 1
c67 for 1
c68 for 1
c69 for 1
c70 for 1
c71 for 1
c72 for 1
c73 for 1
c74 for 1
c75 for 1
c76 for 1
c77 for 1
c78 for 1
c79 for 1
c80 for 1
c81 for 1
c82 for 1
c83 for 1
c84 for 1
c85 for 1
c86 for 1
c87 for 1
c88 for 1
c89 for 1
c90 for 1
c91 for 1
c92 for 1
c93 for 1
c94 for 1
c95 for 1
c96 for 1
c97 for 1
c98 for 1
c99 for 1
 dat c0, c99
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
 rof
